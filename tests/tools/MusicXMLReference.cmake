# The MusicXML files under tests/data/musicxml/reference, each played by a
# second reader into a MIDI file (tools/musicxml_reference.py). Label
# "reference"; skipped (exit 77) where that reader is not installed.
#   MusicXMLReferenceFixture.NAME: the MIDI note list against the file's own
#     durations, so a fixture and the reader's view of it cannot drift apart.
#   MusicXMLReference.NAME: the importer's note list (render-score
#     --note-list) against the MIDI note list; only once the importer exists.
#   MusicXMLGenerated.write writes one more file for both, made by
#     tools/gen-musicxml: two grand staves and a single stave, 32 bars.
file(GLOB DUVEZIZ_MUSICXML_REFERENCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/data/musicxml/reference/*.musicxml)
set(DUVEZIZ_MUSICXML_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated.musicxml)
add_test(NAME MusicXMLGenerated.write
  COMMAND ${CMAKE_SOURCE_DIR}/tools/gen-musicxml/gen_musicxml.py
    --bars 32 --staves 5 --grand --seed 5 -o ${DUVEZIZ_MUSICXML_GENERATED})
set_tests_properties(MusicXMLGenerated.write PROPERTIES
  LABELS reference FIXTURES_SETUP MusicXMLGenerated)
list(APPEND DUVEZIZ_MUSICXML_REFERENCES ${DUVEZIZ_MUSICXML_GENERATED})
set(DUVEZIZ_MUSICXML_REFERENCE_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tools/musicxml_reference.py)
foreach(file ${DUVEZIZ_MUSICXML_REFERENCES})
  get_filename_component(name ${file} NAME_WE)
  add_test(NAME MusicXMLReferenceFixture.${name}
    COMMAND ${DUVEZIZ_MUSICXML_REFERENCE_SCRIPT} --check ${file})
  set(tests MusicXMLReferenceFixture.${name})
  if(EXISTS ${CMAKE_SOURCE_DIR}/app/interchange/MVMusicXMLToScore.h)
    add_test(NAME MusicXMLReference.${name}
      COMMAND ${DUVEZIZ_MUSICXML_REFERENCE_SCRIPT} --compare $<TARGET_FILE:render-score> ${file})
    list(APPEND tests MusicXMLReference.${name})
  endif()
  set_tests_properties(${tests} PROPERTIES
    LABELS reference SKIP_RETURN_CODE 77 TIMEOUT 180 ENVIRONMENT "${DUVEZIZ_TEST_ENV}")
  if(file STREQUAL DUVEZIZ_MUSICXML_GENERATED)
    set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED MusicXMLGenerated)
  endif()
endforeach()

# Every file of the public MusicXML test suite (shared/testdata beside the
# source tree, or beside the folder of worktrees it is in):
#   MusicXMLSuite.NAME: the importer's note list against the second reader's
#     MIDI of the file, under the rules of musicxml_reference.py --suite
#     (repeats stripped, performed ornaments folded back, known differences
#     named there); one test per file, so each stays short.
set(DUVEZIZ_MUSICXML_SUITE "" CACHE PATH "The public MusicXML test suite (found beside the source tree when empty)")
set(suite_folder "${DUVEZIZ_MUSICXML_SUITE}")
if(NOT suite_folder)
  foreach(up .. ../..)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${up}/shared/testdata/musicxml-suite/01a-Pitches-Pitches.xml)
      get_filename_component(suite_folder ${CMAKE_SOURCE_DIR}/${up}/shared/testdata/musicxml-suite ABSOLUTE)
      break()
    endif()
  endforeach()
endif()
if(suite_folder AND EXISTS ${CMAKE_SOURCE_DIR}/app/interchange/MVMusicXMLToScore.h)
  file(GLOB suite_files ${suite_folder}/*.xml)
  foreach(file ${suite_files})
    get_filename_component(name ${file} NAME_WE)
    add_test(NAME MusicXMLSuite.${name}
      COMMAND ${DUVEZIZ_MUSICXML_REFERENCE_SCRIPT} --suite $<TARGET_FILE:render-score> ${file})
    set_tests_properties(MusicXMLSuite.${name} PROPERTIES
      LABELS reference SKIP_RETURN_CODE 77 TIMEOUT 120 ENVIRONMENT "${DUVEZIZ_TEST_ENV}")
  endforeach()
endif()
