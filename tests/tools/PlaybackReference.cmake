# The songs of the MusicXML files under tests/data/musicxml/playback (and
# the drum part of the reference set) against the MIDI export of a second
# reader (tools/playback_reference.py): onsets and pitches through the
# unrolled repeats, lengths, tempos and velocity changes. Label
# "reference"; skipped (exit 77) where that reader is not installed.
file(GLOB DUVEZIZ_PLAYBACK_REFERENCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/data/musicxml/playback/*.musicxml)
list(APPEND DUVEZIZ_PLAYBACK_REFERENCES ${CMAKE_SOURCE_DIR}/tests/data/musicxml/reference/percussion.musicxml)
foreach(file ${DUVEZIZ_PLAYBACK_REFERENCES})
  get_filename_component(name ${file} NAME_WE)
  add_test(NAME PlaybackReference.${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/playback_reference.py $<TARGET_FILE:render-score> ${file})
  set_tests_properties(PlaybackReference.${name} PROPERTIES
    LABELS reference SKIP_RETURN_CODE 77 TIMEOUT 180 ENVIRONMENT "${DUVEZIZ_TEST_ENV}")
endforeach()

# The files of the public MusicXML suite (found by MusicXMLReference.cmake)
# with repeats, endings, jumps or fermatas, and its bar-line files 45* and 46*, played
# with their repeats against the second reader's MIDI export: the notes in
# time order (playback_reference.py --suite, exceptions with their reasons
# in SUITE_KNOWN there). PlaybackSuite.all also checks the share of all
# their notes that match.
if(suite_folder AND EXISTS ${CMAKE_SOURCE_DIR}/app/interchange/MVMusicXMLToScore.h)
  file(GLOB suite_files ${suite_folder}/*.xml)
  foreach(file ${suite_files})
    get_filename_component(name ${file} NAME_WE)
    set(wanted FALSE)
    if(name MATCHES "^4[56]")
      set(wanted TRUE)
    else()
      file(STRINGS ${file} marks REGEX "<repeat|<ending|<segno|<coda|dacapo=|dalsegno=|tocoda=|fine=|<fermata")
      if(marks)
        set(wanted TRUE)
      endif()
    endif()
    if(wanted)
      add_test(NAME PlaybackSuite.${name}
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/playback_reference.py --suite $<TARGET_FILE:render-score> ${file})
      set_tests_properties(PlaybackSuite.${name} PROPERTIES
        LABELS reference SKIP_RETURN_CODE 77 TIMEOUT 180 ENVIRONMENT "${DUVEZIZ_TEST_ENV}")
    endif()
  endforeach()
  add_test(NAME PlaybackSuite.all
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/playback_reference.py --suite-folder $<TARGET_FILE:render-score>
      ${suite_folder})
  set_tests_properties(PlaybackSuite.all PROPERTIES
    LABELS reference SKIP_RETURN_CODE 77 TIMEOUT 600 ENVIRONMENT "${DUVEZIZ_TEST_ENV}")
endif()
