# cmake -DFOLDER=... -P origin_rpath.cmake
# Makes each library in FOLDER look for the libraries it links with beside itself only, as an installed one does.
# The copies of built libraries that are packed for shipping need it: a build's search path names build folders.

cmake_policy(VERSION 3.25)
file(GLOB libraries "${FOLDER}/*.so")
foreach(library IN LISTS libraries)
    file(RPATH_SET FILE "${library}" NEW_RPATH "$ORIGIN")
endforeach()
