# Libraries that several folders use. One that a single folder needs is found in that folder.
# All of them are Debian packages, listed in packaging/packages.txt.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GIF REQUIRED)
find_package(GTest REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Widgets Svg Test)
pkg_check_modules(jsoncpp REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(httplib REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(tinyxml REQUIRED IMPORTED_TARGET tinyxml)

# Qt's "signals", "slots" and "emit" are spelt Q_SIGNALS, Q_SLOTS and Q_EMIT.
target_compile_definitions(Qt6::Core INTERFACE QT_NO_KEYWORDS)
