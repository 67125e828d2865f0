# MIDI files that a second program writes, imported back with render-score
# (tools/midi_import_reference.py): the note list and the bars with their
# meters and keys against the source, once per quantization listed. Label
# "reference"; skipped (exit 77) where the writer or mido is missing.
#   MidiImportReference.NAME: tests/data/midi/NAME.musicxml (through mscore3)
#     or NAME.ly (through lilypond); pickups, meter and key changes on every
#     track, triplets.
#   MidiImportSuite.NAME: files of the public MusicXML test suite.
#   MidiImportOnsets.WRITER: the suite's files and MuseScore 3's demo scores
#     as mscore3, or musicxml2ly and lilypond, write them: 99% of the notes
#     at their onset and key under the default options.
set(DUVEZIZ_MIDI_IMPORT_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tools/midi_import_reference.py)
# name, source, quantizations (0 none, 1 quarter ... 5 sixty-fourth note);
# each source holds only values that the grids of its quantizations hold.
set(DUVEZIZ_MIDI_IMPORT_CASES
  "trio-pickup|${CMAKE_SOURCE_DIR}/tests/data/midi/trio-pickup.musicxml|0 2 3 4 5"
  "duet-pickup|${CMAKE_SOURCE_DIR}/tests/data/midi/duet-pickup.ly|0 2 3 4 5"
  "quarters-pickup|${CMAKE_SOURCE_DIR}/tests/data/midi/quarters-pickup.ly|0 1 2 3 4 5")
foreach(file 01e-Chords-PickupMeasures 46d-PickupMeasure-ImplicitMeasures 12a-TripletsDuration-NoBracket-PJB
             13a-KeySignatures)
  if(suite_folder AND EXISTS ${suite_folder}/${file}.xml)
    list(APPEND DUVEZIZ_MIDI_IMPORT_CASES "suite-${file}|${suite_folder}/${file}.xml|0 3")
  endif()
endforeach()
foreach(row ${DUVEZIZ_MIDI_IMPORT_CASES})
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 source)
  list(GET fields 2 quantizations)
  separate_arguments(quantizations)
  add_test(NAME MidiImportReference.${name}
    COMMAND ${DUVEZIZ_MIDI_IMPORT_SCRIPT} $<TARGET_FILE:render-score> ${source} ${quantizations})
  set_tests_properties(MidiImportReference.${name} PROPERTIES
    LABELS reference SKIP_RETURN_CODE 77 TIMEOUT 300 ENVIRONMENT "${DUVEZIZ_TEST_ENV}")
endforeach()

# The demo scores ship with MuseScore 3.
file(GLOB midi_onset_demos /usr/share/mscore3-*/demos/*.mscx /usr/share/mscore3-*/demos/*.mscz)
if(suite_folder)
  file(GLOB midi_onset_suite ${suite_folder}/*.xml)
  # LilyPond takes seconds a file: the groups of basics, pitches, rests,
  # rhythms, tuplets and pickups.
  file(GLOB midi_onset_lilypond ${suite_folder}/0[0-3]*.xml ${suite_folder}/23*.xml ${suite_folder}/46*.xml)
  foreach(writer mscore3 lilypond)
    if(writer STREQUAL mscore3)
      set(sources ${midi_onset_suite})
    else()
      set(sources ${midi_onset_lilypond})
    endif()
    add_test(NAME MidiImportOnsets.${writer}
      COMMAND ${DUVEZIZ_MIDI_IMPORT_SCRIPT} --onsets ${writer} 30 $<TARGET_FILE:render-score> ${sources}
              ${midi_onset_demos})
    set_tests_properties(MidiImportOnsets.${writer} PROPERTIES
      LABELS reference SKIP_RETURN_CODE 77 TIMEOUT 1800 ENVIRONMENT "${DUVEZIZ_TEST_ENV}")
  endforeach()
endif()
