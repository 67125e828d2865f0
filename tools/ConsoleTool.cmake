# A developer tool that opens no window: it links the platform core without
# the GTK backend, and with lld keeps only the sections it reaches and names
# only the shared libraries those call, so that its start loads none of
# GTK's, GDK's, ATK's or Wayland's libraries (GNU ld would still name every
# library on the line).
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" DUVEZIZ_HAVE_LLD)
function(duveziz_console_tool target)
  if(DUVEZIZ_HAVE_LLD AND NOT DUVEZIZ_SANITIZE AND NOT DUVEZIZ_TSAN AND NOT DUVEZIZ_FUZZ)
    target_link_options(${target} PRIVATE -fuse-ld=lld LINKER:--gc-sections LINKER:--as-needed)
  endif()
endfunction()
