# Service control on a real machine talks to systemd over the system bus.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
target_link_libraries(ulvhlps PRIVATE PkgConfig::SYSTEMD)
