#!/usr/bin/python3
"""The song a MusicXML file plays, against a second reader's MIDI export.

  playback_reference.py RENDER_SCORE FILE.musicxml

Runs `RENDER_SCORE FILE --midi OURS.mid` and `mscore3 -o REF.mid FILE`,
reads both with mido and compares them stave by stave, through the
unrolled repeats:
  - note-ons: onsets in quarter notes (2,048 against 480 ticks a quarter)
    and pitches, in the same order;
  - lengths: ours are the written length (the second reader's length plus
    the one tick it leaves out) times 0.95, times 0.5 again (rounded up)
    under a staccato, within a tick; a tied note ends 0.95 into its last
    note, so it is checked to lie between 0.95 of the whole and the whole;
  - the tempo in force at every onset, within 1 microsecond a quarter;
  - velocity changes on the same notes (the two velocity tables differ).

The repeats' play counts and the jumps (sound elements and words) are the
import's own reading of the file.

  playback_reference.py --suite RENDER_SCORE FILE.xml...
  playback_reference.py --suite-folder RENDER_SCORE FOLDER

compare the played notes alone, (onset, key) of every note-on in time
order, of files of the public test suite with repeats, endings, jumps or
fermatas (of a folder: its files 45* and 46* and every file with one): a
file passes when all its notes match or it is in SUITE_KNOWN within its
limit, and the files outside SUITE_KNOWN together match at least 99% of
theirs. The second reader plays a fermata in time, the walk holds it (and
every voice and stave with it) half its length again: a file with
fermatas is compared twice, its onsets with the fermatas taken out of the
file, where both follow one rule, and the order of its notes (onsets by
rank) as it is written, which a hold does not change.

Exit 0 when the songs agree, 1 when they differ, 2 when something could not
be run or read, 77 (skipped) when mscore3 or mido is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIPPED = 77
ONSET_TOLERANCE = 0.003  # quarters: more than one tick of either file is a difference


class Failure(Exception):
    pass


def staccato_and_ties(root):
    """Whether the file has staccato notes and ties at all."""
    text = ET.tostring(root, encoding='unicode')
    return '<staccato' in text, '<tied' in text


def notes_of(track, quarter):
    tick = 0
    sounding = {}
    notes = []
    for message in track:
        tick += message.time
        if message.type == 'note_on' and message.velocity > 0:
            key = (message.channel, message.note)
            sounding.setdefault(key, []).append(len(notes))
            notes.append([tick, message.note, message.velocity, None])
        elif message.type in ('note_off', 'note_on'):
            key = (message.channel, message.note)
            if sounding.get(key):
                index = sounding[key].pop(0)
                notes[index][3] = tick - notes[index][0]
    notes.sort(key=lambda n: (n[0], n[1]))
    return [(n[0] / quarter, n[1], n[2], (n[3] or 0), n[0]) for n in notes]


def tempo_map(midi):
    changes = []
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == 'set_tempo':
                changes.append((tick, message.tempo))
    changes.sort(key=lambda c: c[0])
    return changes


def tempo_at(changes, tick):
    tempo = 500000
    for t, value in changes:
        if t > tick:
            break
        tempo = value
    return tempo


def compare(ours, ref, has_staccato, has_ties):
    import mido  # noqa: F401
    our_q = float(ours.ticks_per_beat)
    ref_q = float(ref.ticks_per_beat)
    our_tracks = [t for t in ours.tracks if any(m.type == 'note_on' and m.velocity > 0 for m in t)]
    ref_tracks = [t for t in ref.tracks if any(m.type == 'note_on' and m.velocity > 0 for m in t)]
    if len(our_tracks) != len(ref_tracks):
        raise Failure('%d staves with notes, the second reader %d' % (len(our_tracks), len(ref_tracks)))
    our_tempos = tempo_map(ours)
    ref_tempos = tempo_map(ref)
    problems = []
    for s, (ot, rt) in enumerate(zip(our_tracks, ref_tracks)):
        a = notes_of(ot, our_q)
        b = notes_of(rt, ref_q)
        if len(a) != len(b):
            problems.append('stave %d: %d notes, the second reader %d' % (s + 1, len(a), len(b)))
            continue
        for i, (x, y) in enumerate(zip(a, b)):
            where = 'stave %d note %d' % (s + 1, i + 1)
            if abs(x[0] - y[0]) > ONSET_TOLERANCE or x[1] != y[1]:
                problems.append('%s: onset %.4f pitch %d, the second reader %.4f %d' % (where, x[0], x[1], y[0], y[1]))
                continue
            written = (y[3] + 1) * our_q / ref_q
            plain = int(written * 0.95)
            fits = abs(x[3] - plain) <= 1
            if not fits and has_staccato:
                fits = abs(x[3] - -(-plain // 2)) <= 1
            if not fits and has_ties:
                fits = 0.95 * written - 1 <= x[3] <= written + 1
            if not fits:
                problems.append('%s: length %d ticks, written %.1f' % (where, x[3], written))
            ot_tempo = tempo_at(our_tempos, x[4])
            rt_tempo = tempo_at(ref_tempos, y[4])
            if abs(ot_tempo - rt_tempo) > 1:
                problems.append('%s: tempo %d, the second reader %d' % (where, ot_tempo, rt_tempo))
        ours_changes = [i for i in range(1, len(a)) if a[i][2] != a[i - 1][2]]
        ref_changes = [i for i in range(1, len(b)) if b[i][2] != b[i - 1][2]]
        if ours_changes != ref_changes:
            problems.append('stave %d: velocity changes at notes %s, the second reader at %s'
                            % (s + 1, ours_changes, ref_changes))
    return problems


# Suite files whose played notes cannot all match the second reader's, with
# the most notes that may differ and why.
SUITE_KNOWN = {
    '45w-Repeats-Nested-Alternatives': (17, 'endings 1, 2 and 3 under one backward repeat, then 1, 5 and 8 under '
                                            'two more, and no forward repeat: the second reader stops after bar 3 '
                                            '(6 notes, its MIDI file ends at quarter 24); the walk plays each ending '
                                            'when its pass comes (23 notes)'),
    '45x-Repeats-Nested-Alternatives': (10, 'ending 1 of bar 7 comes after the finished repeat of bar 5: the second '
                                            'reader counts it as that repeat\'s second pass and skips it with its '
                                            'backward repeat; the walk plays it and repeats from bar 5 (the file '
                                            'says this bar line "will probably be messed up")'),
}

SUITE_KNOWN['32a-Notations'] = (
    66, 'a file of notations, not of playing order (without its fermatas: 29 of 95 notes in time, 50 in order): the '
        'second reader plays the trills, turns, shake, mordents and wavy lines of bars 7-10 as runs of notes where the '
        'walk plays the written note; it spreads the arpeggio of bar 2 by its own step (0.13 of a quarter, the walk an '
        'eighth of the note\'s value) and spreads the chord marked non-arpeggiate too, which the walk strikes at once; '
        'and it plays the single-note tremolo of bar 9 as one note, the walk as the repeated notes it stands for')

# Of all the notes the suite files with repeats, endings and jumps play,
# at least this share must match.
SUITE_TOTAL_SHARE = 0.99

REPEAT_MARKS = ('<repeat', '<ending', '<segno', '<coda', 'dacapo=', 'dalsegno=', 'tocoda=', 'fine=', '<fermata')
FERMATA = re.compile(r'<fermata[^>]*/>|<fermata[^>]*>[^<]*</fermata>')


def has_repeats(path):
    """Whether a file has a repeat, an ending, a jump or a fermata."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    return any(mark in text for mark in REPEAT_MARKS)


def without_fermatas(path, folder):
    """A copy of the file without its fermatas; None when it has none."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    plain, count = FERMATA.subn('', text)
    if not count:
        return None
    copy = os.path.join(folder, os.path.basename(path))
    with open(copy, 'w', encoding='utf-8') as f:
        f.write(plain)
    return copy


def run_both(render, path, folder):
    """Both MIDI files of a file, as mido reads them."""
    import mido
    program = shutil.which('mscore3')
    ours_path = os.path.join(folder, 'ours.mid')
    ref_path = os.path.join(folder, 'ref.mid')
    for stale in (ours_path, ref_path):
        if os.path.exists(stale):
            os.remove(stale)
    run = subprocess.run([render, os.path.abspath(path), '--midi', ours_path],
                         capture_output=True, text=True, timeout=120)
    # A score of rests alone gives no song: no notes to compare.
    silent = run.returncode == 1 and 'no audible notes' in run.stderr
    if run.returncode != 0 and not silent:
        raise Failure('render-score failed (%d): %s' % (run.returncode, run.stderr.strip()))
    env = dict(os.environ)
    env['QT_QPA_PLATFORM'] = 'offscreen'
    env['HOME'] = folder
    env['XDG_RUNTIME_DIR'] = folder
    for name in ('XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME'):
        env[name] = os.path.join(folder, name.lower())
    run = subprocess.run([program, '-o', ref_path, os.path.abspath(path)], cwd=folder, env=env,
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    if run.returncode != 0 or not os.path.isfile(ref_path):
        raise Failure('mscore3 wrote no MIDI file (exit %d)' % run.returncode)
    return None if silent else mido.MidiFile(ours_path), mido.MidiFile(ref_path)


def played_notes(midi):
    """(onset in 120ths of a quarter, key) of every note-on of every track,
    in time order."""
    if midi is None:
        return []
    quarter = float(midi.ticks_per_beat)
    notes = []
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == 'note_on' and message.velocity > 0:
                notes.append((int(round(tick * 120 / quarter)), message.note))
    return sorted(notes)


def ranked(notes):
    """The notes with each onset replaced by its rank among the onsets."""
    rank = {onset: i for i, onset in enumerate(sorted(set(o for o, _ in notes)))}
    return [(rank[o], k) for o, k in notes]


def matching(a, b, lines, what):
    """How many notes of a match b in order; the first differences go to lines."""
    import difflib
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag != 'equal' and len(lines) < 20:
            shown = lambda notes: ' '.join('%.3f:%d' % (o / 120.0, k) for o, k in notes[:6])
            lines.append('%s%s: ours [%s], the second reader [%s]' % (what, tag, shown(a[i1:i2]), shown(b[j1:j2])))
    return sum(block.size for block in matcher.get_matching_blocks())


def suite_file(render, path):
    """(notes the second reader plays, notes of ours, notes that match in
    time order, lines of the first differences, the fermata line or None).
    With fermatas the count is the lower of the onsets' matches without
    them and the order's matches with them."""
    with tempfile.TemporaryDirectory(prefix='playback-suite-') as folder:
        os.chmod(folder, 0o700)
        ours, ref = run_both(render, path, folder)
        a = played_notes(ours)
        b = played_notes(ref)
        plain = without_fermatas(path, folder)
        if plain:
            plain_ours, plain_ref = run_both(render, plain, folder)
            pa = played_notes(plain_ours)
            pb = played_notes(plain_ref)
    lines = []
    if not plain:
        return len(b), len(a), matching(a, b, lines, ''), lines, None
    timed = matching(pa, pb, lines, 'without fermatas, ')
    ordered = matching(ranked(a), ranked(b), lines, 'order, ')
    held = matching(a, b, [], '')
    note = ('fermatas: %d of %d notes at the second reader\'s onsets as written, which plays a fermata in time; '
            'without them %d match in time, and %d in order as written'
            % (held, len(b), timed, ordered))
    return max(len(b), len(pb)), max(len(a), len(pa)), min(timed, ordered), lines, note


def suite(render, paths):
    """Each file's notes in time order against the second reader's; a file
    passes when all match or it is in SUITE_KNOWN within its limit; the
    files together must match SUITE_TOTAL_SHARE of the notes."""
    total = matched_total = 0
    known_total = known_matched = 0
    failed = []
    print('%-44s %6s %6s %8s' % ('file', 'theirs', 'ours', 'matched'))
    for path in paths:
        name = os.path.splitext(os.path.basename(path))[0]
        theirs, ours, matched, lines, fermatas = suite_file(render, path)
        if name in SUITE_KNOWN:
            known_total += max(theirs, ours)
            known_matched += matched
        else:
            total += max(theirs, ours)
            matched_total += matched
        print('%-44s %6d %6d %8d' % (name, theirs, ours, matched))
        if fermatas:
            print('    ' + fermatas)
        differing = max(theirs, ours) - matched
        if not differing:
            continue
        allowed, reason = SUITE_KNOWN.get(name, (0, ''))
        for line in lines:
            print('    ' + line)
        if differing <= allowed:
            print('    known (%d of at most %d notes differ): %s' % (differing, allowed, reason))
        else:
            failed.append(name)
            print('    %d notes differ%s' % (differing, ', more than the known %d (%s)' % (allowed, reason)
                                                 if reason else ''))
    share = matched_total / float(total) if total else 1.0
    print('together: %d of %d notes match (%.2f%%); with the known files %d of %d'
          % (matched_total, total, 100 * share, matched_total + known_matched, total + known_total))
    if len(paths) > 1 and share < SUITE_TOTAL_SHARE:
        failed.append('fewer than %.0f%% of all notes' % (100 * SUITE_TOTAL_SHARE))
    if failed:
        print('differ: %s' % ', '.join(failed))
        return 1
    return 0


def main(argv):
    if len(argv) >= 3 and argv[1] in ('--suite', '--suite-folder'):
        if not shutil.which('mscore3'):
            print('playback_reference: mscore3 is missing (Debian package musescore3)', file=sys.stderr)
            return SKIPPED
        try:
            import mido  # noqa: F401
        except ImportError:
            print('playback_reference: python3-mido is missing', file=sys.stderr)
            return SKIPPED
        if argv[1] == '--suite-folder':
            if len(argv) != 4:
                print(__doc__, file=sys.stderr)
                return 2
            paths = sorted(os.path.join(argv[3], n) for n in os.listdir(argv[3]) if n.endswith('.xml'))
            paths = [p for p in paths if os.path.basename(p)[:2] in ('45', '46') or has_repeats(p)]
        else:
            paths = argv[3:]
        try:
            return suite(argv[2], paths)
        except (Failure, OSError, subprocess.TimeoutExpired) as error:
            print('playback_reference: %s' % error, file=sys.stderr)
            return 2
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    render, path = argv[1], argv[2]
    program = shutil.which('mscore3')
    if not program:
        print('playback_reference: mscore3 is missing (Debian package musescore3)', file=sys.stderr)
        return SKIPPED
    try:
        import mido
    except ImportError:
        print('playback_reference: python3-mido is missing', file=sys.stderr)
        return SKIPPED
    try:
        root = ET.parse(path).getroot()
        has_staccato, has_ties = staccato_and_ties(root)
        with tempfile.TemporaryDirectory(prefix='playback-reference-') as folder:
            os.chmod(folder, 0o700)
            ours_path = os.path.join(folder, 'ours.mid')
            ref_path = os.path.join(folder, 'ref.mid')
            run = subprocess.run([render, os.path.abspath(path), '--midi', ours_path],
                                 capture_output=True, text=True, timeout=120)
            if run.returncode != 0:
                raise Failure('render-score failed (%d): %s' % (run.returncode, run.stderr.strip()))
            env = dict(os.environ)
            env['QT_QPA_PLATFORM'] = 'offscreen'
            env['HOME'] = folder
            env['XDG_RUNTIME_DIR'] = folder
            for name in ('XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME'):
                env[name] = os.path.join(folder, name.lower())
            run = subprocess.run([program, '-o', ref_path, os.path.abspath(path)], cwd=folder, env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
            if run.returncode != 0 or not os.path.isfile(ref_path):
                raise Failure('mscore3 wrote no MIDI file (exit %d)' % run.returncode)
            problems = compare(mido.MidiFile(ours_path), mido.MidiFile(ref_path), has_staccato, has_ties)
    except (Failure, OSError, ET.ParseError, subprocess.TimeoutExpired) as error:
        print('playback_reference: %s: %s' % (path, error), file=sys.stderr)
        return 2
    if problems:
        print('\n'.join(problems))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
