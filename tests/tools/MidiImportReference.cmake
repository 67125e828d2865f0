# MIDI files that a second program writes, imported back with render-score
# (tools/midi_import_reference.py): the note list and the bars with their
# meters and keys against the source, once per quantization listed. Label
# "reference"; skipped (exit 77) where the writer or mido is missing.
#   MidiImportReference.NAME: tests/data/midi/NAME.musicxml (through mscore3)
#     or NAME.ly (through lilypond); pickups, meter and key changes on every
#     track, triplets.
#   MidiImportSuite.NAME: files of the public MusicXML test suite.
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
