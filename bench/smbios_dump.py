#!/usr/bin/env python3
"""Writes a machine's SMBIOS table (wmi/smbios.bin of a machine folder) as a --dump-bin file:
an SMBIOS 2.x entry point at offset 0 that places the table at offset 0x20, then the table.
Usage: smbios_dump.py MACHINE_FOLDER OUTPUT"""
import struct
import sys

raw = open(f"{sys.argv[1]}/wmi/smbios.bin", "rb").read()
major, minor, length = raw[1], raw[2], struct.unpack_from("<I", raw, 4)[0]
table = raw[8:8 + length]

count, largest, at = 0, 0, 0
while at + 4 <= len(table):
    end = table.find(b"\0\0", at + table[at + 1])
    if end < 0:
        break
    largest = max(largest, end + 2 - at)
    count += 1
    if table[at] == 127:
        break
    at = end + 2

intermediate = bytearray(b"_DMI_\0" + struct.pack("<HIHB", len(table), 0x20, count,
                                                  (major << 4) | (minor & 0x0F)))
intermediate[5] = -sum(intermediate) & 0xFF
entry = bytearray(b"_SM_\0\x1f" + bytes([major, minor]) + struct.pack("<H", largest) +
                  bytes(6) + intermediate)
entry[4] = -sum(entry) & 0xFF
with open(sys.argv[2], "wb") as out:
    out.write(bytes(entry).ljust(0x20, b"\0") + table)
