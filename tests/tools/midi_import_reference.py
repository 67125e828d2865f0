#!/usr/bin/python3
"""MIDI files written by a second program, imported back (render-score).

  midi_import_reference.py RENDER_SCORE SOURCE QUANTIZATION...

SOURCE is a MusicXML file, which mscore3 writes as a MIDI file, or a
LilyPond file, which lilypond writes as one (its \\midi block). The MIDI
file is imported once per quantization (0 none to 5 sixty-fourth note, as
the import window counts them) with `RENDER_SCORE FILE.mid --note-list
--bar-list --quantization Q`, and compared with the source:

  notes  the note list of the source: for MusicXML its own durations
         (musicxml_reference.py --xml), for LilyPond the MIDI file as mido
         reads it; part = the k-th track with notes (for MusicXML the k-th
         stave of the file), stave 0
  bars   the bars that the MIDI file's time signatures make (a meter that
         starts inside a bar ends that bar there), each with its meter and
         the key in force at its start, on every stave

Onsets and lengths may differ by 0.01 quarter (a MIDI note of mscore3 ends
one tick early). The sources hold only values that the grids of the
quantizations given can hold, so quantization must give them back exactly;
under every other quantization each note must keep its key within half a
grid step of its onset, and the bars must be as they are.

Exit 0 when everything agrees, 1 when not, 2 when something could not be
run or read, 77 (skipped) when the writer or mido is missing.

  midi_import_reference.py --onsets WRITER MINIMUM RENDER_SCORE SOURCE...

Files as people and programs write them, imported with the default
options: WRITER (mscore3, or lilypond after musicxml2ly; a MuseScore score
goes through mscore3's MusicXML first) writes each SOURCE as a MIDI file,
and every note that mido reads from it must come back in its part with its
key and within half a 64th note of its onset. Passes when at least 99% of
all notes do and at least MINIMUM sources were written; a source the
writer cannot write is named and left out.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import musicxml_reference as reference  # noqa: E402

SKIPPED = 77
TOLERANCE = 0.01
TIMEOUT_SECONDS = 120


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def write_midi(source, folder):
    if source.endswith('.ly'):
        program = shutil.which('lilypond')
        if not program:
            raise Skip('lilypond is missing')
        command = [program, '-s', '-o', os.path.join(folder, 'score'), os.path.abspath(source)]
        out = os.path.join(folder, 'score.midi')
    else:
        program = shutil.which('mscore3')
        if not program:
            raise Skip('mscore3 is missing (Debian package musescore3)')
        out = os.path.join(folder, 'score.mid')
        command = [program, '-o', out, os.path.abspath(source)]
    try:
        run = subprocess.run(command, cwd=folder, env=reference.second_reader_env(folder),
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure('%s did not finish within %d s' % (command[0], TIMEOUT_SECONDS))
    if run.returncode != 0 or not os.path.isfile(out):
        raise Failure('%s wrote no MIDI file (exit %d): %s' % (command[0], run.returncode, run.stderr.strip()))
    # The importer reads .mid files.
    if not out.endswith('.mid'):
        os.rename(out, out[:-1])
        out = out[:-1]
    return out


def absolute_events(track):
    tick = 0
    for message in track:
        tick += message.time
        yield tick, message


def midi_notes(midi):
    quarter = float(midi.ticks_per_beat)
    notes = []
    part = 0
    for track in midi.tracks:
        sounding = {}
        found = False
        for tick, message in absolute_events(track):
            if message.type == 'note_on' and message.velocity > 0:
                sounding.setdefault((message.channel, message.note), []).append(tick)
                found = True
            elif message.type in ('note_on', 'note_off') and sounding.get((message.channel, message.note)):
                start = sounding[(message.channel, message.note)].pop(0)
                notes.append((part, 0, start / quarter, message.note, (tick - start) / quarter))
        if found:
            part += 1
    return sorted(notes)


def midi_bars(midi):
    """(onset, beats, beat unit, key) of every bar up to the last note."""
    meters, keys, end, staves = [], [], 0, 0
    for track in midi.tracks:
        has_notes = False
        for tick, message in absolute_events(track):
            if message.type == 'time_signature':
                meters.append((tick, message.numerator, message.denominator))
            elif message.type == 'key_signature':
                keys.append((tick, message.key))
            elif message.type in ('note_on', 'note_off'):
                has_notes = True
                end = max(end, tick)
        staves += 1 if has_notes else 0
    meters.sort(key=lambda m: m[0])
    by_tick = {}
    for m in meters:
        by_tick[m[0]] = m
    meters = [by_tick[t] for t in sorted(by_tick)]
    if not meters or meters[0][0] > 0:
        meters.insert(0, (0, 4, 4))
    keys.sort(key=lambda k: k[0])
    quarter = midi.ticks_per_beat
    bars = []
    for k, (tick, beats, unit) in enumerate(meters):
        until = meters[k + 1][0] if k + 1 < len(meters) else end
        length = quarter * 4 * beats // unit
        t = tick
        while t < until:
            key = 'C'
            for at, name in keys:
                if at <= t:
                    key = name
            bars.append((t / quarter, beats, unit, ','.join([str(fifths(key))] * staves)))
            t += length
    return bars


FIFTHS = {'Cb': -7, 'Gb': -6, 'Db': -5, 'Ab': -4, 'Eb': -3, 'Bb': -2, 'F': -1, 'C': 0, 'G': 1, 'D': 2,
          'A': 3, 'E': 4, 'B': 5, 'F#': 6, 'C#': 7}


def fifths(key):
    minor = key.endswith('m')
    base = FIFTHS[key[:-1] if minor else key]
    return base - 3 if minor else base


def imported(render_score, midi_path, quantization):
    run = subprocess.run([render_score, midi_path, '--note-list', '--bar-list', '--quantization', str(quantization)],
                         capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
    if run.returncode != 0:
        raise Failure('render-score failed (exit %d): %s' % (run.returncode, run.stderr.strip()))
    notes, bars = [], []
    for line in run.stdout.splitlines():
        fields = line.split()
        if len(fields) == 5:
            notes.append((int(fields[0]), int(fields[1]), float(fields[2]), int(fields[3]), float(fields[4])))
        elif len(fields) == 4:
            beats, unit = fields[2].split('/')
            bars.append((float(fields[1]), int(beats), int(unit), fields[3]))
        else:
            raise Failure('render-score printed an unknown line: %r' % line)
    return sorted(notes), bars


def near(a, b):
    return abs(a - b) <= TOLERANCE


def same_note(a, b):
    return a[0] == b[0] and a[1] == b[1] and a[3] == b[3] and near(a[2], b[2]) and near(a[4], b[4])


def same_bar(a, b):
    return near(a[0], b[0]) and a[1:] == b[1:]


def compare(label, ours, theirs, same, show):
    problems = []
    for k in range(max(len(ours), len(theirs))):
        a = ours[k] if k < len(ours) else None
        b = theirs[k] if k < len(theirs) else None
        if a is None or b is None or not same(a, b):
            problems.append('  %s %d: imported %s, source %s' % (label, k, show(a), show(b)))
    return problems


def show_note(n):
    return 'none' if n is None else '%d %d %.4f %d %.4f' % n


def show_bar(b):
    return 'none' if b is None else 'at %.4f %d/%d key %s' % b


ONSET_TOLERANCE = 1.0 / 32
ONSET_SHARE = 0.99


def write_with(writer, source, folder):
    """The MIDI file WRITER makes of SOURCE, in folder."""
    env = reference.second_reader_env(folder)

    def run(command, out):
        try:
            done = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True, timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure('%s did not finish within %d s' % (command[0], TIMEOUT_SECONDS))
        if done.returncode != 0 or not os.path.isfile(out):
            tail = done.stderr.strip().splitlines()[-1:] or ['']
            raise Failure('%s wrote nothing (exit %d): %s' % (os.path.basename(command[0]), done.returncode,
                                                               tail[0]))
        return out

    mscore = shutil.which('mscore3')
    if writer == 'mscore3':
        if not mscore:
            raise Skip('mscore3 is missing (Debian package musescore3)')
        return run([mscore, '-o', os.path.join(folder, 'score.mid'), os.path.abspath(source)],
                   os.path.join(folder, 'score.mid'))
    lilypond, musicxml2ly = shutil.which('lilypond'), shutil.which('musicxml2ly')
    if not lilypond or not musicxml2ly:
        raise Skip('lilypond or musicxml2ly is missing (Debian package lilypond)')
    xml = os.path.abspath(source)
    if source.endswith(('.mscx', '.mscz')):
        if not mscore:
            raise Skip('mscore3 is missing (Debian package musescore3)')
        xml = run([mscore, '-o', os.path.join(folder, 'score.musicxml'), xml], os.path.join(folder, 'score.musicxml'))
    ly = run([musicxml2ly, '-m', '-o', os.path.join(folder, 'score.ly'), xml], os.path.join(folder, 'score.ly'))
    out = run([lilypond, '-s', '-o', os.path.join(folder, 'score'), ly], os.path.join(folder, 'score.midi'))
    os.rename(out, out[:-1])
    return out[:-1]


def onset_matches(ours, theirs, tolerance=ONSET_TOLERANCE):
    """How many of their (part, onset, key) notes have one of ours in the
    same part with the same key within the tolerance, each used once."""
    free = {}
    for part, _, onset, key, _ in ours:
        free.setdefault((part, key), []).append(onset)
    matched, missed = 0, []
    for part, _, onset, key, _ in theirs:
        candidates = free.get((part, key), [])
        best = min(range(len(candidates)), key=lambda k: abs(candidates[k] - onset), default=None)
        if best is not None and abs(candidates[best] - onset) <= tolerance + 1e-6:
            candidates.pop(best)
            matched += 1
        else:
            near = candidates[best] if best is not None else None
            missed.append((part, onset, key, near))
    return matched, missed


def onsets_main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    writer, minimum, render_score, sources = argv[0], int(argv[1]), argv[2], argv[3:]
    try:
        import mido
    except ImportError:
        print('skipped: the mido module is missing (Debian package python3-mido)')
        return SKIPPED
    total = matched = written = 0
    try:
        for source in sources:
            with tempfile.TemporaryDirectory(prefix='midi-import-onsets-') as folder:
                os.chmod(folder, 0o700)
                name = os.path.basename(source)
                try:
                    midi_path = write_with(writer, source, folder)
                    theirs = midi_notes(mido.MidiFile(midi_path))
                except Skip:
                    raise
                except Exception as e:  # noqa: BLE001 (a file mido cannot read is left out)
                    print('%s: left out, %s' % (name, e))
                    continue
                ours, _ = imported(render_score, midi_path, 0)
                good, missed = onset_matches(ours, theirs)
                written += 1
                total += len(theirs)
                matched += good
                print('%s: %d of %d notes at their onset' % (name, good, len(theirs)))
                for part, onset, key, near in missed[:5]:
                    print('  part %d key %d at %.4f: %s' % (part, key, onset,
                                                             'none' if near is None else 'nearest %.4f' % near))
    except Skip as e:
        print('skipped: %s' % e)
        return SKIPPED
    except Failure as e:
        print('error: %s' % e, file=sys.stderr)
        return 2
    share = matched / total if total else 0.0
    print('%s: %d files, %d of %d notes (%.2f%%) at their onset and key' % (writer, written, matched, total,
                                                                           100 * share))
    if written < minimum:
        print('only %d files written, %d wanted' % (written, minimum))
        return 1
    return 0 if share >= ONSET_SHARE else 1


def main(argv):
    if argv[:1] == ['--onsets']:
        return onsets_main(argv[1:])
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    render_score, source, quantizations = argv[0], argv[1], [int(q) for q in argv[2:]]
    try:
        import mido
    except ImportError:
        print('skipped: the mido module is missing (Debian package python3-mido)')
        return SKIPPED
    try:
        with tempfile.TemporaryDirectory(prefix='midi-import-reference-') as folder:
            os.chmod(folder, 0o700)
            midi_path = write_midi(source, folder)
            midi = mido.MidiFile(midi_path)
            if source.endswith('.ly'):
                notes = midi_notes(midi)
            else:
                # Every stave is a track of its own, and each track a part.
                source_notes = reference.xml_note_list(source)
                staves = sorted(set((n[0], n[1]) for n in source_notes))
                track = {s: k for k, s in enumerate(staves)}
                notes = sorted((track[(n[0], n[1])], 0) + tuple(n[2:]) for n in source_notes)
            bars = midi_bars(midi)
            failed = False
            for q in quantizations:
                ours_notes, ours_bars = imported(render_score, midi_path, q)
                problems = compare('note', ours_notes, notes, same_note, show_note)
                problems += compare('bar', ours_bars, bars, same_bar, show_bar)
                print('quantization %d: %d notes, %d bars, %d differences'
                      % (q, len(notes), len(bars), len(problems)))
                for p in problems[:40]:
                    print(p)
                failed = failed or bool(problems)
            # The grids too coarse for the source: every note within half
            # a step of its onset, with its key, and the bars as they are.
            for q in range(6):
                if q in quantizations:
                    continue
                ours_notes, ours_bars = imported(render_score, midi_path, q)
                half = 1.0 / 32 if q == 0 else 0.5 / (1 << (q - 1))
                _, missed = onset_matches(ours_notes, notes, half)
                problems = ['  note of part %d key %d at %.4f: nearest %s' % (part, key, onset, near)
                            for part, onset, key, near in missed]
                # A last note snapped onto the final bar line sounds in a
                # bar of its own.
                problems += compare('bar', ours_bars[:max(len(bars), len(ours_bars) - 1)], bars, same_bar, show_bar)
                print('quantization %d: %d notes within %.4f of their onsets, %d differences'
                      % (q, len(notes), half, len(problems)))
                for p in problems[:40]:
                    print(p)
                failed = failed or bool(problems)
            return 1 if failed else 0
    except Skip as e:
        print('skipped: %s' % e)
        return SKIPPED
    except (Failure, OSError, ValueError) as e:
        print('error: %s' % e, file=sys.stderr)
        return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
