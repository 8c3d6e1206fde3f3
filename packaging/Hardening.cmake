# The hardening Debian builds its own packages with (dpkg-buildflags): checked buffer functions,
# stack protection, and a read-only relocation table resolved at start. lintian reports programs
# without them. Optimised builds only: _FORTIFY_SOURCE needs the optimiser, and the sanitizer and
# fuzzing builds bring their own checks. Included from the top-level CMakeLists.txt before any
# target is made.

if(NOT KARVO_SANITIZE AND NOT KARVO_FUZZ)
  set(karvo_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  add_compile_definitions($<${karvo_optimised}:_FORTIFY_SOURCE=2>)
  add_compile_options($<${karvo_optimised}:-fstack-protector-strong>)
  add_link_options($<${karvo_optimised}:-Wl,-z,relro,-z,now>)
endif()
