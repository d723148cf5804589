// Text files of this machine by Windows path, as the scripting runtime's FileSystemObject and
// its text streams write them: the bytes given (system code deals in ANSI text), CR LF after
// each line. Failures raise vb::Error with the runtime's numbers, so that code running with
// errors resumed sees what it saw on Windows.
//
// A relative or drive-relative path ("\KALDump.Log") lies on the current directory's drive.
// machine.ini [files.deny] refuses writing below a path (see README.md).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/automation/vberror.h"

namespace win::scripting {

// IOMode of OpenTextFile.
inline constexpr int ForReading = 1;
inline constexpr int ForWriting = 2;
inline constexpr int ForAppending = 8;

// The runtime's errors beside Visual Basic's own (vberror.h).
inline constexpr LONG kErrDeviceIo = 57;
inline constexpr LONG kErrFileExists = 58;
inline constexpr LONG kErrDiskFull = 61;

// An open text stream for writing. What is written goes to the file in one write at Close
// (or when much is pending), so that a block of lines lands whole; a stream that is not closed
// is written and closed when it is destroyed.
class TextStream {
  public:
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    void Write(std::string_view text);
    void WriteLine(std::string_view text = {});  // the text, then CR LF
    // Writing or closing a closed stream raises 52 "Bad file name or number".
    void Close();

  private:
    friend class FileSystemObject;
    static constexpr std::size_t kFlushAt = 64 * 1024;
    explicit TextStream(int fd) : fd_(fd) {}
    void Flush();
    int fd_;
    std::string pending_;
};

class FileSystemObject {
  public:
    // A new empty file at `path`. An existing file is emptied when `overwrite`, else 58 "File
    // already exists". A missing folder raises 76 "Path not found", a refused or read-only
    // place or a folder of that name 70 "Permission denied", a name Windows does not allow
    // 52 "Bad file name or number".
    std::unique_ptr<TextStream> CreateTextFile(std::string_view path, bool overwrite = true);
    // ForAppending or ForWriting (which empties the file); a missing file is created only with
    // `create`, else 53 "File not found". ForReading is not served (5).
    std::unique_ptr<TextStream> OpenTextFile(std::string_view path, int ioMode = ForReading,
                                             bool create = false);
};

}  // namespace win::scripting
