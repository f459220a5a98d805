#!/usr/bin/env python3
"""Writes the binary seed files of fuzz/corpus/png and fuzz/corpus/wav: small pictures in
every PNG colour type, bit depth and interlacing the importer must read, and WAV files in
each sample format the loader converts. Run from anywhere; the output is committed."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, rows, extra=b"", interlace=0):
    """`rows`: one bytes object per row of packed samples (no filter byte)."""
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
    raw = b"".join(b"\x00" + r for r in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def adam7_rows(width, height, pixel):
    """Rows of the seven interlace passes, one byte-string per row, for 8-bit RGBA."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    rows = []
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            row = b"".join(pixel(x, y) for x in range(x0, width, dx))
            if row:
                rows.append(row)
    return rows


def write(folder, name, data):
    with open(os.path.join(HERE, "corpus", folder, name), "wb") as f:
        f.write(data)


def pngs():
    w, h = 3, 2
    rgba = lambda x, y: bytes([40 * x, 80 * y, 20 * (x + y), 255 - 30 * x])
    write("png", "gray8.png", png(w, h, 0, 8, [bytes(30 * x + 60 * y for x in range(w)) for y in range(h)]))
    write("png", "gray1.png", png(8, 2, 0, 1, [b"\xa5", b"\x5a"]))
    write("png", "gray_alpha.png", png(w, h, 4, 8, [bytes(v for x in range(w) for v in (30 * x, 200)) for y in range(h)]))
    write("png", "rgb8.png", png(w, h, 2, 8, [b"".join(rgba(x, y)[:3] for x in range(w)) for y in range(h)]))
    write("png", "rgba8.png", png(w, h, 6, 8, [b"".join(rgba(x, y) for x in range(w)) for y in range(h)]))
    write("png", "rgb16.png", png(w, h, 2, 16, [b"".join(struct.pack(">HHH", 9000 * x, 20000 * y, 300) for x in range(w)) for y in range(h)]))
    palette = chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255])) + chunk(b"tRNS", bytes([255, 128, 0]))
    write("png", "palette.png", png(w, h, 3, 8, [bytes((x + y) % 3 for x in range(w)) for y in range(h)], palette))
    write("png", "interlaced.png", png(9, 9, 6, 8, adam7_rows(9, 9, lambda x, y: bytes([x * 25, y * 25, 100, 255])), interlace=1))


def wav(fmt_tag, channels, rate, bits, frames, sample):
    block = channels * bits // 8
    data = b"".join(sample(i, c) for i in range(frames) for c in range(channels))
    fmt = struct.pack("<HHIIHH", fmt_tag, channels, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wavs():
    n = 64
    write("wav", "pcm8_mono_8000.wav", wav(1, 1, 8000, 8, n, lambda i, c: bytes([128 + (i % 16) * 4])))
    write("wav", "pcm16_stereo_22050.wav", wav(1, 2, 22050, 16, n, lambda i, c: struct.pack("<h", (i * 997 * (c + 1)) % 30000)))
    write("wav", "pcm24_mono_44100.wav", wav(1, 1, 44100, 24, n, lambda i, c: struct.pack("<i", i * 40000)[:3]))
    write("wav", "pcm32_stereo_48000.wav", wav(1, 2, 48000, 32, n, lambda i, c: struct.pack("<i", i * 3000000)))
    write("wav", "float32_mono_48000.wav", wav(3, 1, 48000, 32, n, lambda i, c: struct.pack("<f", (i % 8) / 8.0 - 0.5)))


if __name__ == "__main__":
    pngs()
    wavs()
