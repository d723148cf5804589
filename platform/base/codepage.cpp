#include "platform/base/codepage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>

namespace win {
namespace {

// The local machine's code page, and a thread's own while it works for another machine; 0 when
// not set. Conversions read them without locks: they run inside the machine loaders too.
std::atomic<UINT> gLocal{0};
thread_local UINT tThread = 0;

// Decodes one UTF-8 sequence at `i`; a malformed one gives U+FFFD and consumes one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80         ? 1
                      : (b0 >> 5) == 6  ? 2
                      : (b0 >> 4) == 14 ? 3
                      : (b0 >> 3) == 30 ? 4
                                        : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (b & 0x3F);
    }
    i += len;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The thread's conversion descriptors, opened once per direction and code page.
class Descriptors {
  public:
    ~Descriptors() {
        for (auto& [key, cd] : open_) iconv_close(cd);
    }
    iconv_t Get(UINT codePage, bool toUtf8) {
        auto key = std::pair{codePage, toUtf8};
        if (auto it = open_.find(key); it != open_.end()) return it->second;
        std::string name = "CP" + std::to_string(codePage);
        iconv_t cd = toUtf8 ? iconv_open("UTF-8", name.c_str()) : iconv_open(name.c_str(), "UTF-8");
        open_.emplace(key, cd);
        return cd;
    }

  private:
    std::map<std::pair<UINT, bool>, iconv_t> open_;
};

iconv_t Descriptor(UINT codePage, bool toUtf8) {
    thread_local Descriptors descriptors;
    return descriptors.Get(codePage, toUtf8);
}

// Converts as far as iconv can; on a character it cannot take, `stuck` decides what is written
// and how many input bytes are passed over.
template <typename Stuck>
std::string Convert(iconv_t cd, std::string_view in, Stuck stuck) {
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    std::size_t at = 0;
    char buffer[256];
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (at < in.size()) {
        char* src = const_cast<char*>(in.data() + at);
        std::size_t srcLeft = in.size() - at;
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        at = in.size() - srcLeft;
        if (error == EILSEQ || error == EINVAL) {
            at += stuck(in, at, out);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (error != 0 && error != E2BIG) {
            break;
        }
    }
    return out;
}

bool IsLeadByte932(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Both code pages and UTF-8 agree on ASCII: most texts need no conversion at all.
bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

UINT AnsiCodePage() {
    UINT cp = tThread ? tThread : gLocal.load(std::memory_order_relaxed);
    return cp == 932 ? 932 : 1252;
}

UINT AnsiCodePageOf(UINT language) {
    return language == 1041 ? 932 : 1252;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    iconv_t cd = Descriptor(AnsiCodePage(), false);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    // A character the code page lacks, or a malformed sequence, becomes the default character.
    return Convert(cd, utf8, [](std::string_view in, std::size_t at, std::string& out) {
        std::size_t next = at;
        NextCodePoint(in, next);
        out += '?';
        return next - at;
    });
}

std::string AnsiToUtf8(std::string_view ansi) {
    if (IsAscii(ansi)) return std::string(ansi);
    UINT cp = AnsiCodePage();
    iconv_t cd = Descriptor(cp, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(ansi);
    return Convert(cd, ansi, [cp](std::string_view in, std::size_t at, std::string& out) {
        auto b = static_cast<unsigned char>(in[at]);
        if (cp == 1252) {
            AppendUtf8(out, b);  // the five undefined bytes map to their C1 control points
            return std::size_t{1};
        }
        AppendUtf8(out, 0x30FB);  // a double-byte character that cannot be read
        return IsLeadByte932(b) && at + 1 < in.size() ? std::size_t{2} : std::size_t{1};
    });
}

std::u16string AnsiToWide(std::string_view ansi) {
    return Utf8ToWide(AnsiToUtf8(ansi));
}

std::string WideToAnsi(std::u16string_view wide) {
    return Utf8ToAnsi(WideToUtf8(wide));
}

std::u16string Utf8ToWide(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = NextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string WideToUtf8(std::u16string_view wide) {
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = wide[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// Letter case as CharUpperA and CharLowerA give it: Windows-1252's letters, or on the Japanese
// code page the ASCII letters only (a double-byte character is never changed).
char AnsiUpper(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
    if (b < 0x80 || AnsiCodePage() != 1252) return c;
    if ((b >= 0xE0 && b <= 0xFE && b != 0xF7)) return static_cast<char>(b - 32);
    if (b == 0x9A || b == 0x9C || b == 0x9E) return static_cast<char>(b - 16);  // š œ ž
    if (b == 0xFF) return static_cast<char>(0x9F);                              // ÿ
    return c;
}

char AnsiLower(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
    if (b < 0x80 || AnsiCodePage() != 1252) return c;
    if ((b >= 0xC0 && b <= 0xDE && b != 0xD7)) return static_cast<char>(b + 32);
    if (b == 0x8A || b == 0x8C || b == 0x8E) return static_cast<char>(b + 16);
    if (b == 0x9F) return static_cast<char>(0xFF);
    return c;
}

namespace {

template <typename Change>
std::string ChangeCase(std::string_view text, Change change) {
    std::string out(text);
    bool dbcs = AnsiCodePage() == 932;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (dbcs && IsLeadByte932(static_cast<unsigned char>(out[i]))) {
            ++i;  // the trail byte may look like an ASCII letter
            continue;
        }
        out[i] = change(out[i]);
    }
    return out;
}

}  // namespace

std::string AnsiUpper(std::string_view text) {
    return ChangeCase(text, [](char c) { return AnsiUpper(c); });
}

std::string AnsiLower(std::string_view text) {
    return ChangeCase(text, [](char c) { return AnsiLower(c); });
}

}  // namespace win

namespace plat {

void SetLocalCodePage(win::UINT codePage) {
    win::gLocal.store(codePage);
}

win::UINT SetThreadCodePage(win::UINT codePage) {
    win::UINT previous = win::tThread;
    win::tThread = codePage;
    return previous;
}

}  // namespace plat
