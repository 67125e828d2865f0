#!/usr/bin/python3
"""The note list of a MusicXML file as a second reader plays it.

  musicxml_reference.py FILE.musicxml
      prints the note list of the MIDI file that mscore3 writes for FILE
  musicxml_reference.py --xml FILE.musicxml
      prints the note list read straight from the file's durations (no
      second reader): what the fixture says, to check the MIDI side by
  musicxml_reference.py --check FILE.musicxml
      compares the MIDI note list with the straight reading
  musicxml_reference.py --compare RENDER_SCORE FILE.musicxml
      compares `RENDER_SCORE FILE --note-list` with the MIDI note list
  musicxml_reference.py --compare-list NOTES.txt FILE.musicxml
      compares a given note list (a file in the form below, written by a
      test) with the MIDI note list of FILE
  musicxml_reference.py --suite RENDER_SCORE FILE.xml
      the same for a file of the public MusicXML test suite, under the
      rules of suite(): repeats stripped before the second reader plays
      it, performed ornaments folded back, a table of matched, missing,
      extra, wrong-pitch and wrong-duration notes, known differences

Before a comparison the MIDI list is brought back to the written values
where the second reader's performance departs from them (grace notes; see
as_written).

A note list has one line per sounding note, ties joined, rests and grace
notes left out: "<part> <stave> <onset> <midi> <duration>", onset and
duration in quarter notes ("%.4f"), sorted by those numbers. Comparisons
allow 0.01 quarter on onsets and durations: the MIDI file counts 480 ticks
a quarter and every note ends one tick early (0.0021 quarter).

Exit 0 when the lists agree, 1 when they differ, 2 when something could not
be run or read, 77 (skipped) when mscore3 or the mido module is missing.

The MIDI file has a first track of tempo and metre, then one track per
stave, parts in part-list order and each part's staves in order; the tracks
carry no names. A track is mapped back to (part, stave) by that order, the
part index being the importer's: the order of the "part" elements.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIPPED = 77
TOLERANCE = 0.01
TIMEOUT_SECONDS = 120


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def format_list(notes):
    return ['%d %d %.4f %d %.4f' % n for n in sorted(notes)]


def parse_list(lines, origin):
    notes = []
    for number, line in enumerate(lines, 1):
        if not line.strip():
            continue
        fields = line.split()
        try:
            if len(fields) != 5:
                raise ValueError
            notes.append((int(fields[0]), int(fields[1]), float(fields[2]), int(fields[3]), float(fields[4])))
        except ValueError:
            raise Failure('%s line %d is no note: %r' % (origin, number, line))
    return sorted(notes)


def load_score(path):
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as e:
        raise Failure('%s: %s' % (path, e))
    if root.tag != 'score-partwise':
        raise Failure('%s: not a partwise score' % path)
    return root


def stave_counts(root):
    """(part id, stave count) for every "part" element, in document order."""
    parts = []
    for part in root.findall('part'):
        staves = 1
        # A staff a note names counts even where no "staves" declares it:
        # the second reader makes a track for it.
        for element in list(part.iter('staves')) + list(part.iter('staff')):
            try:
                staves = max(staves, int(element.text))
            except (TypeError, ValueError):
                pass
        parts.append((part.get('id', ''), staves))
    return parts


def track_staves(root):
    """(part index, stave) of MIDI track 1, 2, ...: part-list order."""
    parts = stave_counts(root)
    index = {pid: i for i, (pid, _) in enumerate(parts)}
    order = [sp.get('id', '') for sp in root.findall('part-list/score-part')]
    if sorted(order) != sorted(pid for pid, _ in parts):
        raise Failure('the part list and the parts name different ids')
    tracks = []
    for pid in order:
        for stave in range(parts[index[pid]][1]):
            tracks.append((index[pid], stave))
    return tracks


def second_reader_env(home):
    env = dict(os.environ)
    # headless, and nothing written outside the temporary folder
    env['QT_QPA_PLATFORM'] = 'offscreen'
    env['HOME'] = home
    env['XDG_RUNTIME_DIR'] = home
    for name in ('XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME'):
        env[name] = os.path.join(home, name.lower())
    return env


def midi_note_list(path):
    program = shutil.which('mscore3')
    if not program:
        raise Skip('mscore3 is missing (Debian package musescore3)')
    try:
        import mido
    except ImportError:
        raise Skip('the mido module is missing (Debian package python3-mido)')
    root = load_score(path)
    tracks = track_staves(root)
    with tempfile.TemporaryDirectory(prefix='musicxml-reference-') as folder:
        os.chmod(folder, 0o700)
        out = os.path.join(folder, 'score.mid')
        try:
            run = subprocess.run([program, '-o', out, os.path.abspath(path)], cwd=folder,
                                 env=second_reader_env(folder), stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure('mscore3 did not finish within %d s' % TIMEOUT_SECONDS)
        if run.returncode != 0 or not os.path.isfile(out):
            raise Failure('mscore3 wrote no MIDI file (exit %d): %s' % (run.returncode, run.stderr.strip()))
        midi = mido.MidiFile(out)
    if midi.type != 1:
        raise Failure('MIDI file of type %d, expected 1' % midi.type)
    if len(midi.tracks) != len(tracks) + 1:
        raise Failure('MIDI file has %d tracks, expected %d (one per stave after the tempo track)'
                      % (len(midi.tracks), len(tracks) + 1))
    quarter = float(midi.ticks_per_beat)
    notes = []
    for track, (part, stave) in zip(midi.tracks[1:], tracks):
        tick = 0
        sounding = {}
        for message in track:
            tick += message.time
            if message.type == 'note_on' and message.velocity > 0:
                sounding.setdefault((message.channel, message.note), []).append(tick)
            elif message.type in ('note_on', 'note_off'):
                starts = sounding.get((message.channel, message.note))
                if not starts:
                    raise Failure('note off without note on: part %d stave %d key %d at tick %d'
                                  % (part, stave, message.note, tick))
                start = starts.pop(0)
                notes.append((part, stave, start / quarter, message.note, (tick - start) / quarter))
        if any(sounding.values()):
            raise Failure('notes left sounding at the end of part %d stave %d' % (part, stave))
    return sorted(notes)


STEPS = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}


def pitch_key(p):
    """The MIDI key of a "pitch": quarter tones and beyond round to the
    nearest semitone, a half rounding up."""
    alter = float(p.findtext('alter', '0') or 0)
    return 12 * (int(p.findtext('octave')) + 1) + STEPS[p.findtext('step')] + int(math.floor(alter + 0.5))


ORNAMENTS = ('trill-mark', 'mordent', 'inverted-mordent', 'turn', 'inverted-turn', 'delayed-turn',
             'delayed-inverted-turn', 'vertical-turn', 'shake', 'wavy-line', 'schleifer', 'haydn')


def note_marks(element):
    """What of a note the second reader performs rather than plays as
    written: "ornament", "tremolo", "glissando", "arpeggio"."""
    kinds = set()
    for notations in element.findall('notations'):
        for ornaments in notations.findall('ornaments'):
            if any(ornaments.find(name) is not None for name in ORNAMENTS):
                kinds.add('ornament')
            if ornaments.find('tremolo') is not None:
                kinds.add('tremolo')
        if any(g.get('type') == 'start' for g in notations.findall('glissando') + notations.findall('slide')):
            kinds.add('glissando')
        # The second reader rolls a chord marked not to roll as well.
        if notations.find('arpeggiate') is not None or notations.find('non-arpeggiate') is not None:
            kinds.add('arpeggio')
    return kinds


def xml_note_list(path, graces_out=None, marks_out=None):
    """The straight reading: time from duration, backup and forward; ties
    joined on equal key in the same part and stave; unpitched notes sound
    their instrument's midi-unpitched - 1. graces, when given, receives
    the grace notes as (part, stave, main onset, grace key, main key, main
    note's stave); graces that end a bar are left out of it, and marks gets
    their previous note as an "after-grace"."""
    root = load_score(path)
    notes = []
    graces = []
    for part_index, part in enumerate(root.findall('part')):
        unpitched = {}
        for sp in root.findall('part-list/score-part'):
            if sp.get('id') == part.get('id'):
                for mi in sp.findall('midi-instrument'):
                    if mi.findtext('midi-unpitched'):
                        unpitched[mi.get('id')] = int(mi.findtext('midi-unpitched')) - 1
        divisions = 1
        bar_start = 0.0
        open_ties = {}
        chord_rolled = False
        # Wavy lines started and not yet stopped, by number: the second
        # reader trills every note under one.
        open_wavy = set()
        for measure in part.findall('measure'):
            now = 0
            last_onset = 0
            longest = 0
            # The last note of each stave in the bar, for the graces after it.
            last_note = {}
            for element in measure:
                if element.tag == 'attributes' and element.findtext('divisions'):
                    divisions = int(element.findtext('divisions'))
                elif element.tag == 'backup':
                    now -= int(element.findtext('duration'))
                elif element.tag == 'forward':
                    now += int(element.findtext('duration'))
                elif element.tag == 'note':
                    if element.find('grace') is not None:
                        if element.find('pitch') is not None:
                            p = element.find('pitch')
                            stave = int(element.findtext('staff', '1')) - 1
                            graces.append([part_index, stave, None, pitch_key(p), None, last_note.get(stave), None])
                        continue
                    duration = int(element.findtext('duration', '0'))
                    onset = last_onset if element.find('chord') is not None else now
                    last_onset = onset
                    now = onset + duration
                    longest = max(longest, now)
                    if element.find('rest') is not None:
                        continue
                    if element.find('pitch') is not None:
                        key = pitch_key(element.find('pitch'))
                    else:
                        instrument = element.find('instrument')
                        key = unpitched.get(instrument.get('id') if instrument is not None else None)
                        if key is None:
                            # No instrument key: the displayed step stands in.
                            u = element.find('unpitched')
                            step = u.findtext('display-step', 'C') if u is not None else 'C'
                            octave = int(u.findtext('display-octave', '4')) if u is not None else 4
                            key = 12 * (octave + 1) + STEPS.get(step, 0)
                    stave = int(element.findtext('staff', '1')) - 1
                    start = bar_start + onset / divisions
                    length = duration / divisions
                    # The graces read just before wait for this note.
                    for grace in graces:
                        if grace[2] is None and grace[0] == part_index:
                            grace[2] = start
                            grace[4] = key
                            grace[6] = stave
                    if marks_out is not None:
                        kinds = note_marks(element)
                        if open_wavy:
                            kinds.add('ornament')
                        for wavy in element.iterfind('notations/ornaments/wavy-line'):
                            if wavy.get('type') == 'start':
                                open_wavy.add(wavy.get('number', '1'))
                            elif wavy.get('type') == 'stop':
                                open_wavy.discard(wavy.get('number', '1'))
                        # A rolled chord rolls whole, wherever its sign sits.
                        if element.find('chord') is None:
                            chord_rolled = 'arpeggio' in kinds
                        elif chord_rolled:
                            kinds.add('arpeggio')
                        if 'arpeggio' in kinds and element.find('chord') is not None:
                            for mark in marks_out:
                                if mark[0] == part_index and abs(mark[2] - start) <= TOLERANCE:
                                    mark[5].add('arpeggio')
                        if kinds:
                            # The length is the tied note's, known once its ties end.
                            marks_out.append([part_index, stave, start, key, None, kinds])
                    ties = [t.get('type') for t in element.findall('tie')]
                    tie_key = (stave, key)
                    if 'stop' in ties and tie_key in open_ties:
                        note = open_ties.pop(tie_key)
                        note[4] += length
                    else:
                        note = [part_index, stave, start, key, length]
                        notes.append(note)
                    if 'start' in ties:
                        open_ties[tie_key] = note
                    last_note[stave] = note
                    if marks_out and marks_out[-1][4] is None:
                        marks_out[-1][4] = note
                longest = max(longest, now)
            # Graces that end the bar follow its last note: the second reader
            # plays them in that note's time, folded back as an ornament.
            for grace in graces:
                if grace[2] is None and grace[0] == part_index and grace[5] is not None:
                    grace[2] = 'after'
                    after = grace[5]
                    if marks_out is not None and not any(m[4] is after and 'after-grace' in m[5] for m in marks_out):
                        marks_out.append([after[0], after[1], after[2], after[3], after, {'after-grace'}])
            bar_start += longest / divisions
    if graces_out is not None:
        graces_out.extend(tuple(g[:5]) + (g[6],) for g in graces if g[2] not in (None, 'after'))
    if marks_out is not None:
        marks_out[:] = [(m[0], m[1], m[2], m[3], m[4][4], m[5]) for m in marks_out if m[4] is not None]
    return sorted(tuple(n) for n in notes)


def as_written(played, path):
    """The MIDI note list brought back to the written values where the
    second reader's performance departs from them: it plays a grace note
    in time taken from its main note (before the beat for a slashed one,
    on it for the other kind). The grace notes go, and their main notes
    (every note of a main chord) start on their beat again with the stolen
    time given back; a main note that continues a tie gives the time back
    to the end of its tied note. Graces that end a bar are the previous
    note's (fold_marks)."""
    graces = []
    written = xml_note_list(path, graces)
    notes = [list(n) for n in played]
    for part, stave, onset, grace_key, main_key, main_stave in graces:
        # The second reader may play a grace on its main note's staff.
        near = [n for n in notes if n[0] == part and n[1] in (stave, main_stave) and n[3] == grace_key
                and abs(n[2] - onset) <= 1.0 and not (n[3] == main_key and abs(n[2] - onset) <= TOLERANCE)]
        if near:
            grace = min(near, key=lambda n: abs(n[2] - onset))
            notes.remove(grace)
            # One played before the beat took its time from the note before
            # it: that note gets it back.
            for n in notes if grace[2] < onset - TOLERANCE else ():
                if n[0] == part and n[1] == grace[1] and abs(n[2] + n[4] - grace[2]) <= 2 * TOLERANCE:
                    n[4] += grace[4] + (grace[2] - n[2] - n[4])
                    break
        # A grace may stand on another staff than its main note.
        stave = main_stave
        chord = {n[3] for n in written if n[0] == part and n[1] == stave and abs(n[2] - onset) <= TOLERANCE}
        for key in chord | {main_key}:
            late = [n for n in notes if n[0] == part and n[1] == stave and n[3] == key
                    and onset - TOLERANCE <= n[2] <= onset + 1.0]
            if late:
                main = min(late, key=lambda n: n[2])
                main[4] += main[2] - onset
                main[2] = onset
        # The main note continues a tie: the second reader sounds the tied
        # note on through the graces, and the graces' time is lost at its end.
        for w in written:
            if (w[0] == part and w[1] == stave and w[3] == main_key and w[2] < onset - TOLERANCE
                    and w[2] + w[4] > onset + TOLERANCE):
                for n in notes:
                    if (n[0] == part and n[1] == stave and n[3] == main_key and abs(n[2] - w[2]) <= TOLERANCE
                            and onset < n[2] + n[4] < w[2] + w[4] - TOLERANCE):
                        n[4] = w[4]
    return sorted(tuple(n) for n in notes)


def fold_marks(played, path):
    """The second reader performs ornaments, tremolos and glissandi as runs
    of notes (a trill on through every note under its wavy line, graces
    that end a bar in the time of the note before them) and rolls
    arpeggios. Within the written time of such a note,
    its MIDI notes that match no written note are folded into the written
    note, which stands at its onset for its written length; the notes of a
    rolled chord start on their beat again with the delay given back."""
    marks = []
    written = xml_note_list(path, marks_out=marks)
    index = {}
    for n in written:
        index.setdefault((n[0], n[1], n[3]), []).append(n[2])

    def is_written(n):
        return any(abs(onset - n[2]) <= TOLERANCE for onset in index.get((n[0], n[1], n[3]), ()))

    notes = [list(n) for n in played]
    for part, stave, onset, key, length, kinds in marks:
        if kinds & {'ornament', 'tremolo', 'glissando', 'after-grace'}:
            end = onset + length - TOLERANCE
            inside = [n for n in notes if n[0] == part and n[1] == stave and onset - TOLERANCE <= n[2] < end]
            extra = [n for n in inside if not is_written(n)]
            for n in extra:
                notes.remove(n)
            main = [n for n in inside if n[3] == key and abs(n[2] - onset) <= TOLERANCE]
            if main:
                main[0][4] = length
            elif extra:
                notes.append([part, stave, onset, key, length])
        if 'arpeggio' in kinds:
            late = [n for n in notes if n[0] == part and n[1] == stave and n[3] == key
                    and onset + TOLERANCE < n[2] <= onset + min(length, 1.0) and not is_written(n)]
            if late:
                n = min(late, key=lambda n: n[2])
                n[4] += n[2] - onset
                n[2] = onset
    return sorted(tuple(n) for n in notes)


def staff_changing_parts(path):
    """Indices of the parts where one voice has notes on more than one
    staff: the second reader keeps such notes on the track of the voice's
    own staff, so the staves of these parts are compared as one."""
    root = load_score(path)
    parts = set()
    for index, part in enumerate(root.findall('part')):
        staves = {}
        for note in part.iter('note'):
            if note.find('rest') is not None:
                continue
            staves.setdefault(note.findtext('voice', '1'), set()).add(note.findtext('staff', '1'))
        if any(len(v) > 1 for v in staves.values()):
            parts.add(index)
    return parts


def without_repeats(path, folder):
    """A copy of the file without repeats, endings and jumps, so that the
    second reader plays every bar once, as the note list counts them."""
    try:
        tree = ET.parse(path)
    except (ET.ParseError, OSError) as e:
        raise Failure('%s: %s' % (path, e))
    for barline in tree.getroot().iter('barline'):
        for child in list(barline):
            if child.tag in ('repeat', 'ending'):
                barline.remove(child)
    for sound in tree.getroot().iter('sound'):
        for name in ('dacapo', 'dalsegno', 'tocoda', 'coda', 'segno', 'fine', 'forward-repeat'):
            sound.attrib.pop(name, None)
    # The second reader gives a note without "type" a quarter's length
    # whatever its duration says: the copy names the value its duration
    # gives, where one value with dots gives it.
    names = ['breve', 'whole', 'half', 'quarter', 'eighth', '16th', '32nd', '64th', '128th']
    for part in tree.getroot().findall('part'):
        divisions = 1
        for measure in part.findall('measure'):
            for element in measure:
                if element.tag == 'attributes' and element.findtext('divisions'):
                    divisions = int(element.findtext('divisions'))
                if element.tag != 'note' or element.find('type') is not None or element.find('grace') is not None:
                    continue
                if element.find('time-modification') is not None or not element.findtext('duration'):
                    continue
                quarters = int(element.findtext('duration')) / float(divisions)
                for index, name in enumerate(names):
                    base = 8.0 / (2 ** index)
                    value, dots, add = base, 0, base / 2
                    while dots <= 3 and abs(value - quarters) > 1e-9:
                        value, dots, add = value + add, dots + 1, add / 2
                    if abs(value - quarters) <= 1e-9:
                        after = element.find('voice') if element.find('voice') is not None else element.find('duration')
                        at = list(element).index(after) + 1
                        typed = ET.Element('type')
                        typed.text = name
                        element.insert(at, typed)
                        for d in range(dots):
                            element.insert(at + 1 + d, ET.Element('dot'))
                        break
    out = os.path.join(folder, os.path.basename(path))
    if not out.endswith(('.xml', '.musicxml')):
        out += '.musicxml'
    tree.write(out, encoding='UTF-8', xml_declaration=True)
    return out


def render_score_list(render_score, path):
    try:
        run = subprocess.run([render_score, path, '--note-list'], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure('%s did not finish within %d s' % (render_score, TIMEOUT_SECONDS))
    except OSError as e:
        raise Failure('%s: %s' % (render_score, e))
    if run.returncode != 0:
        raise Failure('%s exited %d: %s' % (render_score, run.returncode, run.stderr.strip()))
    return parse_list(run.stdout.splitlines(), 'render-score')


def same(a, b):
    return (a[0] == b[0] and a[1] == b[1] and a[3] == b[3]
            and abs(a[2] - b[2]) <= TOLERANCE and abs(a[4] - b[4]) <= TOLERANCE)


def differences(ours, theirs):
    """Lines of a diff of two sorted note lists, notes equal within the
    tolerance matched in one walk down both."""
    lines = []
    i = j = 0
    while i < len(ours) or j < len(theirs):
        if i < len(ours) and j < len(theirs) and same(ours[i], theirs[j]):
            i += 1
            j += 1
        elif j == len(theirs) or (i < len(ours) and ours[i] < theirs[j]):
            lines.append('- ' + format_list([ours[i]])[0])
            i += 1
        else:
            lines.append('+ ' + format_list([theirs[j]])[0])
            j += 1
    return lines


def classify(ours, theirs):
    """Counts of notes matched, missing (only the second reader has them),
    extra (only ours), wrong pitch (same place and length, another key) and
    wrong duration (same place and key, another length), and the lines of
    the notes that differ."""
    rest_ours = [list(n) + [False] for n in ours]
    rest_theirs = [list(n) + [False] for n in theirs]
    matched = 0
    for o in rest_ours:
        for t in rest_theirs:
            if not t[5] and same(o, t):
                o[5] = t[5] = True
                matched += 1
                break
    counts = {'matched': matched, 'missing': 0, 'extra': 0, 'wrong pitch': 0, 'wrong duration': 0}
    lines = []

    def pair(test, label):
        for o in rest_ours:
            if o[5]:
                continue
            for t in rest_theirs:
                if not t[5] and test(o, t):
                    o[5] = t[5] = True
                    counts[label] += 1
                    lines.append('%s: ours %s, theirs %s' % (label, format_list([tuple(o[:5])])[0],
                                                               format_list([tuple(t[:5])])[0]))
                    break

    place = lambda o, t: o[0] == t[0] and o[1] == t[1] and abs(o[2] - t[2]) <= TOLERANCE
    pair(lambda o, t: place(o, t) and abs(o[4] - t[4]) <= TOLERANCE, 'wrong pitch')
    pair(lambda o, t: place(o, t) and o[3] == t[3], 'wrong duration')
    for o in rest_ours:
        if not o[5]:
            counts['extra'] += 1
            lines.append('extra: ' + format_list([tuple(o[:5])])[0])
    for t in rest_theirs:
        if not t[5]:
            counts['missing'] += 1
            lines.append('missing: ' + format_list([tuple(t[:5])])[0])
    return counts, lines


def report(label_ours, ours, label_theirs, theirs):
    lines = differences(ours, theirs)
    if not lines:
        print('%d notes agree' % len(ours))
        return 0
    print('--- %s (%d notes)' % (label_ours, len(ours)))
    print('+++ %s (%d notes)' % (label_theirs, len(theirs)))
    for line in lines:
        print(line)
    return 1


# Suite files for which a MIDI rendering tells nothing about note times.
NOT_PLAYABLE = {
    '41g-PartNoId': 'its parts carry no ids, so no MIDI track can be told from another',
}

# Suite files whose notes cannot all match, with the most notes that may
# differ and why: a limit of the model, or the second reader's own reading.
KNOWN = {
    '00c-Basics-Durations': (3, 'its longs are written "longa", no MusicXML value: the second reader plays them '
                                'as quarters, the import follows the duration'),
    '01d-Pitches-Microtones': (6, 'quarter tones: the model has semitones and the import rounds an alteration '
                                  'to the nearest (a half up); the second reader drops a fractional alteration '
                                  'and plays the plain step'),
    '01f-Pitches-ParenthesizedMicrotoneAccidentals': (8, 'quarter tones, as 01d'),
    '23a-Tuplets': (4, 'the second reader plays the notes of the 4:2 tuplet a quarter long; their onsets agree'),
    '32a-Notations': (52, 'the second reader stops playing in bar 9 (its MIDI file ends at quarter 32.25)'),
    '71e-TabStaves': (1, 'a tablature note whose fret (F3 string, fret 3: G#3) and step (A3) disagree: the import '
                         'follows the fret, the second reader the step'),
    '72c-TransposingInstruments-Change': (1, 'the transposition changes after bar 1: the model keeps one '
                                             'transposition a stave, the import the last one read'),
}


def suite(render_score, path):
    """One file of the public test suite: the second reader plays a copy
    without repeats; grace notes, ornaments, tremolos, glissandi and
    arpeggios are compared as written (as_written, fold_marks); staves of a
    part whose voices change staff are compared as one. Prints a table row
    and the differing notes; exit 0 when every note matches or the file's
    differences stay within what KNOWN allows."""
    name = os.path.splitext(os.path.basename(path))[0]
    if name in NOT_PLAYABLE:
        print('skipped: %s' % NOT_PLAYABLE[name])
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix='musicxml-suite-') as folder:
        os.chmod(folder, 0o700)
        theirs = midi_note_list(without_repeats(path, folder))
    theirs = fold_marks(as_written(theirs, path), path)
    ours = render_score_list(render_score, path)
    merged = staff_changing_parts(path)
    if merged:
        ours = sorted((p, 0 if p in merged else st, o, k, d) for p, st, o, k, d in ours)
        theirs = sorted((p, 0 if p in merged else st, o, k, d) for p, st, o, k, d in theirs)
    counts, lines = classify(ours, theirs)
    columns = ('matched', 'missing', 'extra', 'wrong pitch', 'wrong duration')
    print('%-48s %6s %8s %8s %6s %12s %15s' % (('file', 'notes') + columns))
    print('%-48s %6d %8d %8d %6d %12d %15d' % ((name, len(theirs)) + tuple(counts[c] for c in columns)))
    if merged:
        print('(staves of part %s compared as one: a voice changes staff)' % ', '.join(str(p) for p in sorted(merged)))
    for line in lines:
        print(line)
    differing = sum(counts[c] for c in columns[1:])
    if differing == 0:
        return 0
    allowed, reason = KNOWN.get(name, (0, ''))
    if differing <= allowed:
        print('known (%d of at most %d notes differ): %s' % (differing, allowed, reason))
        return 0
    if reason:
        print('more notes differ than the known %d (%s)' % (allowed, reason))
    return 1


def compare_given_list(list_path, path):
    """A note list that a test wrote (the score after its edits) against
    the second reader's playing of a MusicXML file of the intended result."""
    try:
        with open(list_path, encoding='utf-8') as f:
            ours = parse_list(f.read().splitlines(), list_path)
    except OSError as e:
        raise Failure('%s: %s' % (list_path, e))
    theirs = as_written(midi_note_list(path), path)
    # The second reader sounds a unison of two voices of one stave once.
    ours = sorted(set(ours))
    return report('given note list', ours, 'MIDI of mscore3', theirs)


def main(argv):
    usage = ('usage: musicxml_reference.py [--xml | --check] FILE.musicxml\n'
             '       musicxml_reference.py --compare RENDER_SCORE FILE.musicxml\n'
             '       musicxml_reference.py --compare-list NOTES.txt FILE.musicxml\n'
             '       musicxml_reference.py --suite RENDER_SCORE SUITE-FILE.xml')
    try:
        if len(argv) == 1 and not argv[0].startswith('-'):
            print('\n'.join(format_list(midi_note_list(argv[0]))))
            return 0
        if len(argv) == 2 and argv[0] == '--xml':
            print('\n'.join(format_list(xml_note_list(argv[1]))))
            return 0
        if len(argv) == 2 and argv[0] == '--check':
            return report('MusicXML durations', xml_note_list(argv[1]), 'MIDI of mscore3',
                          as_written(midi_note_list(argv[1]), argv[1]))
        if len(argv) == 3 and argv[0] == '--suite':
            return suite(argv[1], argv[2])
        if len(argv) == 3 and argv[0] == '--compare-list':
            return compare_given_list(argv[1], argv[2])
        if len(argv) == 3 and argv[0] == '--compare':
            theirs = as_written(midi_note_list(argv[2]), argv[2])
            return report('render-score --note-list', render_score_list(argv[1], argv[2]), 'MIDI of mscore3', theirs)
    except Skip as e:
        print('skipped: %s' % e)
        return SKIPPED
    except Failure as e:
        print('error: %s' % e, file=sys.stderr)
        return 2
    print(usage, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
