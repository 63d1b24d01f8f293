# The layers of the library graph, bottom to top, by folder: the layer is the folder. A library
# may link only libraries of lower layers; two libraries of one layer may link each other only
# where TESSALY_SAME_LAYER_LINKS says so. Every folder that holds a library is listed (configuring
# fails otherwise), and the build adds the folders in this order once they have a CMakeLists.txt.
# The same layers as the architecture notes draw; test support sits half a layer above what it
# serves.
#
#  layer | folders
#  ------+-------------------------------------------------------------------------------------
#    9   | widget, tools, bench
#    8   | the application shell: entry, delegate, main view controller, side menu (Screens/App)
#    7   | the pages: settings, instrument chooser, recordings page and record indicator
#    6   | page and panel bases, list popup, menu buttons, toasts, the controller's seam; view utilities
#    5   | the keyboard, and where its keys sit and which images draw them
#    4   | takes and their files, the legacy sequencer
#    3   | the sampler front
#    2   | the players
#    1   | instruments, settings and files; the instrument range; the sample-playback engine
#    0   | string, path and document helpers
#   < 0  | platform: foundation, then midi, audio, sequencing, desktop, then ui and widgetkit
set(TESSALY_LAYERS
    platform/foundation=-3
    platform/midi=-2
    platform/audio=-2
    platform/audio/io=-2
    platform/audio/units=-2
    platform/audio/player=-2
    platform/sequencing=-2
    platform/desktop=-2
    platform/ui=-1
    platform/widgetkit=-1
    src/Support=0
    tests/TestSupport=0.5
    tests/TestSupport/RenderThread=0.5
    src/Sound/InstrumentRange=1
    src/Sound=1
    src/Sound/Engine=1
    tests/TestSupport/Sound=1.5
    tests/TestSupport/Engine=1.5
    src/Players=2
    src/Sound/Sampler=3
    tests/TestSupport/Sampler=3.5
    src/Recording/LegacySequencer=4
    src/Recording/Takes=4
    src/Keyboard/KeyDrawing=5
    src/Keyboard=5
    src/Screens/Utilities=6
    src/Screens=6
    src/Recording=7
    src/Screens/InstrumentChooser=7
    src/Screens/Settings=7
    src/Screens/App=8
    widget=9
    tools=9
    bench=9)

# Links within one layer, "from>to": a folder and the sub-folder it is built on.
set(TESSALY_SAME_LAYER_LINKS
    platform/audio/io>platform/audio
    platform/audio/units>platform/audio/io
    platform/audio/player>platform/audio/io
    platform/widgetkit>platform/ui
    src/Sound>src/Sound/InstrumentRange
    src/Recording/Takes>src/Recording/LegacySequencer
    src/Keyboard>src/Keyboard/KeyDrawing
    src/Screens>src/Screens/Utilities)

# tessaly_layer_of(FOLDER OUT): the layer of a folder, empty when the table has none.
function(tessaly_layer_of folder out)
  set(layer "")
  foreach(entry ${TESSALY_LAYERS})
    if(entry MATCHES "^(.+)=(.+)$" AND CMAKE_MATCH_1 STREQUAL folder)
      set(layer ${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()
