#!/usr/bin/python3
"""A second reader and writer of standard MIDI files for the MIDI file tests.

  mido_midi.py write CASE OUT.mid   writes one of the fixtures below with mido
  mido_midi.py dump FILE.mid        prints what mido reads, one line an event:
      H <type> <ticks per beat> <tracks>
      E <track> <tick> <status> <data1> <data2>     channel messages
      M <track> <tick> <meta type> <data as hex>    meta messages
      S <tick> <seconds>   every channel message, with mido's tick-to-second
                           conversion over the merged tempo map
  mido_midi.py check               exit 0 when mido can be imported

Exit status 77 when mido is missing.
"""
import sys

try:
    import mido
    from mido import Message, MetaMessage, MidiFile, MidiTrack
except ImportError:
    print("mido_midi: python3-mido is not installed", file=sys.stderr)
    sys.exit(77)


def track(*messages):
    t = MidiTrack()
    t.extend(messages)
    return t


def format0():
    mid = MidiFile(type=0, ticks_per_beat=480)
    mid.tracks.append(track(
        MetaMessage('track_name', name='Song zero', time=0),
        MetaMessage('set_tempo', tempo=600000, time=0),
        MetaMessage('time_signature', numerator=6, denominator=8, time=0),
        MetaMessage('key_signature', key='Eb', time=0),
        Message('program_change', channel=0, program=40, time=0),
        Message('control_change', channel=0, control=64, value=127, time=0),
        Message('note_on', channel=0, note=60, velocity=90, time=0),
        Message('note_on', channel=9, note=36, velocity=100, time=0),
        Message('note_on', channel=9, note=42, velocity=80, time=120),
        Message('note_off', channel=9, note=36, velocity=0, time=120),
        Message('note_on', channel=9, note=42, velocity=0, time=0),
        Message('pitchwheel', channel=0, pitch=-2000, time=30),
        Message('aftertouch', channel=0, value=33, time=10),
        Message('polytouch', channel=0, note=60, value=20, time=10),
        MetaMessage('set_tempo', tempo=400000, time=50),
        Message('note_off', channel=0, note=60, velocity=64, time=140),
        Message('control_change', channel=0, control=64, value=0, time=200000),
        Message('note_on', channel=9, note=49, velocity=1, time=3000000),
        Message('note_on', channel=9, note=49, velocity=0, time=1),
    ))
    return mid


def format1():
    mid = MidiFile(type=1, ticks_per_beat=96)
    mid.tracks.append(track(
        MetaMessage('track_name', name='Conductor', time=0),
        MetaMessage('text', text='made by mido', time=0),
        MetaMessage('time_signature', numerator=3, denominator=4, time=0),
        MetaMessage('set_tempo', tempo=500000, time=0),
        MetaMessage('key_signature', key='Am', time=0),
        MetaMessage('set_tempo', tempo=250000, time=288),
        MetaMessage('time_signature', numerator=2, denominator=2, time=96),
        MetaMessage('set_tempo', tempo=1000000, time=500),
    ))
    melody = [Message('program_change', channel=1, program=73, time=0)]
    for i, note in enumerate([60, 62, 64, 65, 67, 69, 71, 72]):
        melody.append(Message('note_on', channel=1, note=note, velocity=70 + i, time=0 if i == 0 else 10))
        melody.append(Message('note_off', channel=1, note=note, velocity=0, time=86 + i * 7))
    mid.tracks.append(track(MetaMessage('track_name', name='Flute', time=0), *melody))
    mid.tracks.append(track(
        Message('control_change', channel=2, control=7, value=100, time=5),
        Message('note_on', channel=2, note=48, velocity=60, time=0),
        Message('note_on', channel=2, note=55, velocity=60, time=0),
        Message('note_off', channel=2, note=48, velocity=0, time=960),
        Message('note_off', channel=2, note=55, velocity=0, time=0),
    ))
    return mid


def vlq(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


def running():
    """Running status by hand: mido's writer starts a new status after every
    meta event, so the bytes are spelled out; mido reads them back."""
    body = bytearray()
    body += vlq(0) + bytes([0x90, 60, 100])
    body += vlq(10) + bytes([62, 101])           # running status
    body += vlq(0) + bytes([0xFF, 0x01, 3]) + b'mid'  # a meta event in between
    body += vlq(10) + bytes([64, 102])           # still 0x90
    body += vlq(5) + bytes([0, 0])               # note 0 under running status
    body += vlq(0) + bytes([0xFF, 0x51, 3, 0x07, 0xA1, 0x20])
    body += vlq(20) + bytes([60, 0])
    body += vlq(0) + bytes([0xB3, 0, 5])         # controller 0 on channel 3
    body += vlq(1) + bytes([0, 6])               # controller 0 again, running
    body += vlq(1) + bytes([0xC3, 9])
    body += vlq(1) + bytes([10])                 # program change, running, one data byte
    body += vlq(0) + bytes([0xFF, 0x2F, 0])
    header = b'MThd' + (6).to_bytes(4, 'big') + (0).to_bytes(2, 'big') + (1).to_bytes(2, 'big') + (240).to_bytes(2, 'big')
    return header + b'MTrk' + len(body).to_bytes(4, 'big') + bytes(body)


def write(case, out):
    if case == 'format0':
        format0().save(out)
    elif case == 'format1':
        format1().save(out)
    elif case == 'running':
        with open(out, 'wb') as f:
            f.write(running())
    else:
        print('mido_midi: unknown case ' + case, file=sys.stderr)
        sys.exit(2)


def dump(path):
    mid = MidiFile(path)
    print('H %d %d %d' % (mid.type, mid.ticks_per_beat, len(mid.tracks)))
    for number, t in enumerate(mid.tracks):
        tick = 0
        for msg in t:
            tick += msg.time
            if msg.is_meta:
                if msg.type == 'end_of_track':
                    continue
                data = msg.bytes()
                # FF, type, length, data: the length is a variable-length
                # quantity, so the data are what follows it.
                i = 2
                while data[i] & 0x80:
                    i += 1
                print('M %d %d %d %s' % (number, tick, data[1], bytes(data[i + 1:]).hex() or '-'))
            elif msg.type != 'sysex':
                b = msg.bytes()
                print('E %d %d %d %d %d' % (number, tick, b[0], b[1], b[2] if len(b) > 2 else 0))
    # Seconds as mido's own playback computes them over the merged tracks.
    tempo = 500000
    tick = 0
    seconds = 0.0
    for msg in mido.merge_tracks(mid.tracks):
        tick += msg.time
        seconds += mido.tick2second(msg.time, mid.ticks_per_beat, tempo)
        if msg.type == 'set_tempo':
            tempo = msg.tempo
        elif not msg.is_meta and msg.type != 'sysex':
            print('S %d %.9f' % (tick, seconds))


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == 'check':
        return
    if len(sys.argv) == 4 and sys.argv[1] == 'write':
        write(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == 'dump':
        dump(sys.argv[2])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == '__main__':
    main()
