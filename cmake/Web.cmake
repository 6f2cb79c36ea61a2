# The browser build (`cmake --preset web`): the game and our layer on the
# browser backend, compiled to WebAssembly, as a static site in site/: the
# page with its script, style sheet, icons, manifest and service worker, the
# program's .js and .wasm, the two sounds and the font faces. Any web server
# can serve the folder, from any path; `./play --web` does.

set(VARDHOLM_SITE ${PROJECT_BINARY_DIR}/site)
set(web_dir ${PROJECT_SOURCE_DIR}/src/platform/layer/web)

# stb_truetype draws the glyphs: one header, found outside the toolchain's root.
find_path(VARDHOLM_STB_DIR stb_truetype.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# The faces the layer maps the game's fonts to (Liberation Sans, the metric
# twin of Arial): the game asks only for thin italic text (mapped to the
# italic face, the nearest weight) and the About box for the bold System
# font (the bold face). Given only these two, the mapper chooses as the
# native build does among all four.
set(VARDHOLM_WEB_FACES LiberationSans-Bold.ttf LiberationSans-Italic.ttf)
set(face_files)
set(face_names)
foreach(face ${VARDHOLM_WEB_FACES})
  find_file(face_${face} ${face} PATHS /usr/share/fonts/truetype/liberation NO_CMAKE_FIND_ROOT_PATH
            NO_DEFAULT_PATH REQUIRED)
  list(APPEND face_files ${face_${face}})
  list(APPEND face_names "'${face}'")
endforeach()
list(JOIN face_names ", " VARDHOLM_WEB_FACE_LIST)
configure_file(${web_dir}/faces.js.in ${PROJECT_BINARY_DIR}/web/faces.js @ONLY)

# WebAssembly's 128-bit vectors, which every browser of today runs: the
# compiler vectorises the layer's row fills and copies with them, and with
# -msse2 the layer's SSE2 forms of its pixel loops are built too, their
# intrinsics each one WebAssembly vector instruction. The program's tier is
# then Sse2, unless the page's address asks for a lower one (?simd=scalar).
# A browser without WebAssembly's vectors cannot compile the program at all:
# the page says that it cannot start.
add_compile_options(-msimd128 -msse2)

# The page has no TCP: its sockets are WebSockets to the relay (sockets.js).
set(web_layer_sources ${VARDHOLM_LAYER_SOURCES})
list(REMOVE_ITEM web_layer_sources src/platform/layer/winsock/posix_socket.cpp)
add_library(vardholm_layer STATIC ${web_layer_sources}
  ${web_dir}/web_socket.cpp
  ${web_dir}/font_tables.cpp
  ${web_dir}/stb_face.cpp
  ${web_dir}/web_backend.cpp)
target_include_directories(vardholm_layer PUBLIC src/platform src)
target_include_directories(vardholm_layer SYSTEM PRIVATE ${VARDHOLM_STB_DIR})
target_link_libraries(vardholm_layer PUBLIC vardholm_embedded)

add_executable(vardholm ${web_dir}/main.cpp ${VARDHOLM_GAME_SOURCES})
target_include_directories(vardholm PRIVATE src resources)
target_link_libraries(vardholm PRIVATE vardholm_layer)
set_target_properties(vardholm PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${VARDHOLM_SITE}
  LINK_DEPENDS "${web_dir}/web.js;${web_dir}/sockets.js;${PROJECT_BINARY_DIR}/web/faces.js;${web_dir}/program_seal.js")
# Windows never gives out addresses below 64 KiB, and the resource calls
# tell a resource's number from a name's address by that (IS_INTRESOURCE):
# the program's memory starts above it, as it would there.
target_link_options(vardholm PRIVATE
  -sGLOBAL_BASE=65536
  -sASYNCIFY "-sASYNCIFY_IMPORTS=['web_wait']"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web -sFILESYSTEM=0 -sDYNAMIC_EXECUTION=0
  --js-library ${web_dir}/web.js "SHELL:--js-library ${web_dir}/sockets.js" "SHELL:--pre-js ${PROJECT_BINARY_DIR}/web/faces.js"
  "SHELL:--pre-js ${web_dir}/program_seal.js")
# The program's script carries its .wasm's hash and length, which the page
# checks before it starts the two together.
set(site_manifest ${PROJECT_SOURCE_DIR}/tools/web/site_manifest.py)
add_custom_command(TARGET vardholm POST_BUILD
  COMMAND ${Python3_EXECUTABLE} ${site_manifest} stamp ${VARDHOLM_SITE}/vardholm.js ${VARDHOLM_SITE}/vardholm.wasm
  VERBATIM)

# The rest of the site: the page, its script and style, the manifest, the
# sounds and the faces, copied whenever they change; the icons written from
# the castle's pixel map; the service worker with the list of the site's files.
set(site_files)
foreach(file ${web_dir}/index.html ${web_dir}/page.js ${web_dir}/layout.js ${web_dir}/pointer.js ${web_dir}/keys.js
        ${web_dir}/address.js ${web_dir}/share.js
        ${web_dir}/offline.js ${web_dir}/vardholm.css ${web_dir}/manifest.webmanifest
        ${VARDHOLM_SOUND_FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND site_files ${VARDHOLM_SITE}/${name})
  add_custom_command(OUTPUT ${VARDHOLM_SITE}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${VARDHOLM_SITE}/${name} DEPENDS ${file} VERBATIM)
endforeach()
# The faces go out with FreeType's hinted advances as their hdmx table, so
# that stb_truetype's text has the native build's widths at every size.
set(width_tool ${PROJECT_SOURCE_DIR}/tools/fonts/hinted_widths.py)
foreach(file ${face_files})
  get_filename_component(name ${file} NAME)
  list(APPEND site_files ${VARDHOLM_SITE}/fonts/${name})
  add_custom_command(OUTPUT ${VARDHOLM_SITE}/fonts/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VARDHOLM_SITE}/fonts
    COMMAND ${Python3_EXECUTABLE} ${width_tool} ${file} ${VARDHOLM_SITE}/fonts/${name}
    DEPENDS ${file} ${width_tool} VERBATIM)
endforeach()
list(APPEND site_files ${VARDHOLM_SITE}/favicon.ico)
add_custom_command(OUTPUT ${VARDHOLM_SITE}/favicon.ico
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/resources/art/icon130.ico ${VARDHOLM_SITE}/favicon.ico
  DEPENDS ${PROJECT_BINARY_DIR}/resources/art/icon130.ico VERBATIM)
set(icon_dir ${PROJECT_BINARY_DIR}/web/icons)
set(icon_files)
set(site_icons)
set(icon_copies COMMAND ${CMAKE_COMMAND} -E make_directory ${VARDHOLM_SITE}/icons)
foreach(size 48 64 128 256)
  list(APPEND icon_files ${icon_dir}/${size}x${size}/vardholm.png)
  list(APPEND site_icons ${VARDHOLM_SITE}/icons/${size}.png)
  list(APPEND icon_copies COMMAND ${CMAKE_COMMAND} -E copy ${icon_dir}/${size}x${size}/vardholm.png
       ${VARDHOLM_SITE}/icons/${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/make_icons.py ${PROJECT_SOURCE_DIR}/resources/art
          ${icon_dir}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/make_icons.py ${PROJECT_SOURCE_DIR}/resources/art/130.txt VERBATIM)
add_custom_command(OUTPUT ${site_icons} ${icon_copies} DEPENDS ${icon_files} VERBATIM)
list(APPEND site_files ${site_icons})
# What installing the site asks for besides: 192 and 512 pixels, and a
# maskable 512 (the castle on the sky, safe inside any mask).
set(web_icon_dir ${PROJECT_BINARY_DIR}/web/web-icons)
set(web_icon_files)
set(web_icons)
set(web_icon_copies COMMAND ${CMAKE_COMMAND} -E make_directory ${VARDHOLM_SITE}/icons)
foreach(kind 192x192:192 512x512:512 maskable-512x512:maskable-512)
  string(REPLACE ":" ";" kind ${kind})
  list(GET kind 0 folder)
  list(GET kind 1 name)
  list(APPEND web_icon_files ${web_icon_dir}/${folder}/vardholm.png)
  list(APPEND web_icons ${VARDHOLM_SITE}/icons/${name}.png)
  list(APPEND web_icon_copies COMMAND ${CMAKE_COMMAND} -E copy ${web_icon_dir}/${folder}/vardholm.png
       ${VARDHOLM_SITE}/icons/${name}.png)
endforeach()
add_custom_command(OUTPUT ${web_icon_files}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/make_icons.py ${PROJECT_SOURCE_DIR}/resources/art
          ${web_icon_dir} --web
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/make_icons.py ${PROJECT_SOURCE_DIR}/resources/art/130.txt VERBATIM)
add_custom_command(OUTPUT ${web_icons} ${web_icon_copies} DEPENDS ${web_icon_files} VERBATIM)
list(APPEND site_files ${web_icons})
add_custom_target(vardholm_site ALL DEPENDS ${site_files})
add_dependencies(vardholm_site vardholm_assets)
add_dependencies(vardholm vardholm_site)
# The service worker, written once every file of the site is there: the
# list of the files it keeps with their hashes (its own hash is the
# version), all but itself and the script it imports.
set(sealed ${site_files})
list(REMOVE_ITEM sealed ${VARDHOLM_SITE}/offline.js)
add_custom_command(OUTPUT ${VARDHOLM_SITE}/sw.js
  COMMAND ${Python3_EXECUTABLE} ${site_manifest} seal ${VARDHOLM_SITE} ${web_dir}/sw.js.in ${VARDHOLM_SITE}/sw.js
          ${sealed} ${VARDHOLM_SITE}/vardholm.js ${VARDHOLM_SITE}/vardholm.wasm
  DEPENDS ${sealed} vardholm ${web_dir}/sw.js.in ${site_manifest} VERBATIM)
add_custom_target(vardholm_worker ALL DEPENDS ${VARDHOLM_SITE}/sw.js)

# The end-to-end tests: the real page in headless Chromium, through
# Selenium, as pytest cases (tests/e2e/web.py), one CTest test each. The
# match's shots are aimed by the native build's aim solver, and the parity
# test compares with the native build: both come from VARDHOLM_NATIVE_DIR.
if(VARDHOLM_TESTS)
  enable_testing()
  set(VARDHOLM_NATIVE_DIR ${PROJECT_SOURCE_DIR}/build/native CACHE PATH
      "The native build, whose program and aim solver the browser tests use")
  # A parametrised case is a test of its own for each parameter
  # ("touch[phone]" is e2e.web.touch.phone), so that ctest runs them side by
  # side: the stage lasts as long as its longest case, not their sum.
  foreach(case page device_ratio pointer_lock oversized_sound hostile_faces parity parity_scalar computer resize_and_zoom
               browser_keys hidden_tab strict_policy_and_offline offline_update cannot_start touch_phone
               touch_tablet safe_area firefox_page firefox_touch language)
    add_test(NAME e2e.web.${case}
      COMMAND ${Python3_EXECUTABLE} -m pytest -c ${PROJECT_SOURCE_DIR}/tests/pytest.ini
              --rootdir ${PROJECT_SOURCE_DIR}/tests e2e/web.py::test_${case}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests)
    set_tests_properties(e2e.web.${case} PROPERTIES LABELS e2e TIMEOUT 900 SKIP_RETURN_CODE 77
      ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;VARDHOLM_SITE=${VARDHOLM_SITE};VARDHOLM=${VARDHOLM_NATIVE_DIR}/vardholm;VARDHOLM_BINARY_DIR=${VARDHOLM_NATIVE_DIR};VARDHOLM_SOURCE_DIR=${PROJECT_SOURCE_DIR};VARDHOLM_ARTIFACTS=${PROJECT_BINARY_DIR}/artifacts")
  endforeach()
  # Online matches of the page with the native build and with another
  # page, through a relay the test starts (tests/e2e/online_web.py); each
  # with its time limit in seconds.
  foreach(case native_hosts_browser_joins:300 firefox_joins:300 browser_with_browser:300 relay_stopped_with_a_browser:300
               hidden_host_page_seats_its_guest:180 page_of_another_size_plays_at_the_hosts:180 share_link:120 relay_addresses:120 hostile_relay:120
               tls:120)
    string(REPLACE ":" ";" case ${case})
    list(GET case 0 name)
    list(GET case 1 limit)
    add_test(NAME e2e.online_web.${name}
      COMMAND ${Python3_EXECUTABLE} -m pytest -c ${PROJECT_SOURCE_DIR}/tests/pytest.ini
              --rootdir ${PROJECT_SOURCE_DIR}/tests e2e/online_web.py::test_${name}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests)
    set_tests_properties(e2e.online_web.${name} PROPERTIES LABELS e2e TIMEOUT ${limit} SKIP_RETURN_CODE 77
      ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;VARDHOLM_SITE=${VARDHOLM_SITE};VARDHOLM=${VARDHOLM_NATIVE_DIR}/vardholm;VARDHOLM_BINARY_DIR=${VARDHOLM_NATIVE_DIR};VARDHOLM_SOURCE_DIR=${PROJECT_SOURCE_DIR};VARDHOLM_ARTIFACTS=${PROJECT_BINARY_DIR}/artifacts")
  endforeach()
endif()

# `cpack` in this build makes vardholm-1.0-web.zip: the site in one folder,
# ready for any static web server.
install(DIRECTORY ${VARDHOLM_SITE}/ DESTINATION .)
set(CPACK_PACKAGE_NAME vardholm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME vardholm-${PROJECT_VERSION}-web)
include(CPack)
