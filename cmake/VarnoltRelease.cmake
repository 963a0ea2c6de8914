# The release header: users of the target varnolt_release include
# "varnolt_release.h" for the version set in project(VERSION ...) and the
# desktop id.

# Reverse domain name of the maker's site, as desktops want application ids.
set(VARNOLT_APP_ID example.varnolt.Varnolt)

configure_file(${CMAKE_CURRENT_LIST_DIR}/release.h.in
               ${PROJECT_BINARY_DIR}/generated/varnolt_release.h @ONLY)
add_library(varnolt_release INTERFACE)
target_include_directories(varnolt_release INTERFACE ${PROJECT_BINARY_DIR}/generated)
