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
