cmake_minimum_required(VERSION 3.25)
# The system's own code (ROOT/src, ROOT/widget) reaches SDL, cairo, pango, FluidSynth, ALSA,
# libsndfile, ffmpeg, GIO and gdk-pixbuf only through platform/: none of their headers may be
# included there.
set(pattern "#[ \t]*include[ \t]*[<\"](SDL|SDL2/|cairo|pango|fluidsynth|alsa/|sndfile|libav|libsw|wavpack|gio/|glib|gdk-pixbuf/)")
file(GLOB_RECURSE sources ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/widget/*.h ${ROOT}/widget/*.cpp)
set(faults "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "${pattern}")
  foreach(line ${lines})
    file(RELATIVE_PATH name ${ROOT} ${source})
    list(APPEND faults "${name}: ${line}")
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Back-end libraries included outside platform/:\n  ${text}")
endif()
