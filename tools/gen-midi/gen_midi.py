#!/usr/bin/env python3
"""Writes a generated, seeded standard MIDI file (format 1) of N channel
events: a conductor track of tempo and meter changes, then one track per
channel of notes, controllers, program changes and pitch bends, written with
running status where the status repeats.

  gen_midi.py --events 5000000 --tracks 16 --seed 1 -o big.mid
"""
import argparse
import random
import struct
import sys


def vlq(value, out):
    if value < 0x80:
        out.append(value)
        return
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    out.extend(reversed(groups))


def chunk(body):
    return b'MTrk' + struct.pack('>I', len(body)) + bytes(body)


def conductor(length):
    body = bytearray()
    body += b'\x00\xff\x03\x09Generated'
    body += b'\x00\xff\x58\x04\x04\x02\x18\x08'
    tick = 0
    last = 0
    tempo = 500000
    while tick < length:
        vlq(tick - last, body)
        last = tick
        body += b'\xff\x51\x03' + struct.pack('>I', tempo)[1:]
        tempo = 400000 + (tempo * 7919) % 300000
        tick += 1920
    body += b'\x00\xff\x2f\x00'
    return body


def track(channel, events, rng):
    body = bytearray()
    body += b'\x00\xff\x03' + bytes([len('Channel %d' % channel)]) + b'Channel %d' % channel
    running = None
    tick = 0
    last = 0
    written = 0
    sounding = []

    def put(status, *data):
        nonlocal running, last, written
        vlq(tick - last, body)
        last = tick
        if status != running:
            body.append(status)
            running = status
        body.extend(data)
        written += 1

    put(0xC0 | channel, rng.randrange(128))
    while written < events:
        kind = rng.random()
        if sounding and (kind < 0.45 or len(sounding) > 6 or written + len(sounding) >= events):
            put(0x90 | channel, sounding.pop(rng.randrange(len(sounding))), 0)
        elif kind < 0.9:
            key = rng.randrange(24, 100)
            put(0x90 | channel, key, rng.randrange(1, 128))
            sounding.append(key)
        elif kind < 0.97:
            put(0xB0 | channel, rng.choice((1, 7, 10, 11, 64)), rng.randrange(128))
        else:
            bend = rng.randrange(16384)
            put(0xE0 | channel, bend & 0x7F, bend >> 7)
        tick += rng.choice((0, 0, 0, 30, 60, 120, 240))
    body += b'\x00\xff\x2f\x00'
    return body, tick


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--events', type=int, default=5000000)
    parser.add_argument('--tracks', type=int, default=16)
    parser.add_argument('--division', type=int, default=480)
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('-o', '--output', required=True)
    args = parser.parse_args()
    if not 1 <= args.tracks <= 16 or args.events < args.tracks or not 0 < args.division < 0x8000:
        parser.error('1 to 16 tracks, at least one event a track, a division of 1 to 32767')
    rng = random.Random(args.seed)
    tracks = []
    length = 0
    for channel in range(args.tracks):
        share = args.events // args.tracks + (1 if channel < args.events % args.tracks else 0)
        body, end = track(channel, share, rng)
        tracks.append(body)
        length = max(length, end)
    with open(args.output, 'wb') as out:
        out.write(b'MThd' + struct.pack('>IHHH', 6, 1, args.tracks + 1, args.division))
        out.write(chunk(conductor(length)))
        for body in tracks:
            out.write(chunk(body))


if __name__ == '__main__':
    sys.exit(main())
