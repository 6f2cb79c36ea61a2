# What ./test and ./play share about the build folders (sourced, not run).

# The compiler a preset's configuration must find: the toolchain's, or the
# system's for the native presets.
preset_compiler() {
  case $1 in
    windows) command -v x86_64-w64-mingw32-g++-posix || echo x86_64-w64-mingw32-g++-posix ;;
    web) command -v em++ || echo em++ ;;
    clang-ubsan | fuzz) command -v clang++ || echo clang++ ;;
    *) command -v "${CXX:-c++}" || echo "${CXX:-c++}" ;;
  esac
}

# A build folder configured with another generator or another compiler (the
# browser's folder configured before Emscripten was installed, say) cannot
# be configured again: its cache is deleted, and said.
#   forget_stale_cache SOURCE_DIR PRESET
forget_stale_cache() {
  local dir="$1/build/$2" cache generator compiler wanted
  cache="$dir/CMakeCache.txt"
  [[ -f $cache ]] || return 0
  generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
  if [[ -n $compiler && $compiler != /* ]]; then
    compiler=$(command -v "$compiler" || echo "$compiler")
  fi
  wanted=$(preset_compiler "$2")
  if [[ -n $generator && $generator != Ninja ]]; then
    echo "build/$2 was configured with the generator \"$generator\", not Ninja: deleting its cache"
  elif [[ -n $compiler && $compiler != "$wanted" ]]; then
    echo "build/$2 was configured with the compiler $compiler, not $wanted: deleting its cache"
  else
    return 0
  fi
  rm -rf "$cache" "$dir/CMakeFiles"
}
