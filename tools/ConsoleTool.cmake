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

# What a tool links for the application: the unity units, trimmed per tool
# in the product's build. In the instrumented trees every static copy of the
# application is some 250 MB of sanitizer data, so there the tools share one
# shared library of the per-file objects instead, which keeps those trees
# small enough for the build machines' disks.
add_library(duveziz_tool_libs INTERFACE)
if(DUVEZIZ_SANITIZE OR DUVEZIZ_TSAN OR DUVEZIZ_FUZZ)
  add_library(duveziz_tool_product SHARED
    $<TARGET_OBJECTS:app_objs> $<TARGET_OBJECTS:mac_objs> $<TARGET_OBJECTS:llib_objs>
    $<TARGET_OBJECTS:duveziz_platform_core>)
  # Only the system libraries come along: app_objs would bring the GTK
  # backend, which a console tool must not register.
  target_link_libraries(duveziz_tool_product PRIVATE llib_objs mac_objs duveziz_platform_core)
  add_dependencies(duveziz_tool_product app_objs)
  # The core archive after it only carries its system libraries along, for
  # a tool that calls one of them itself.
  target_link_libraries(duveziz_tool_libs INTERFACE duveziz_tool_product duveziz_platform_core)
else()
  target_link_libraries(duveziz_tool_libs INTERFACE unifiedapp unifiedmac unifiedllib duveziz_platform_core)
endif()
