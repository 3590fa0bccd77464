// A program without Qt windows of its own, as an office suite is: plain_host LIBRARY EXPORT [OWNER_WINDOW]
// It calls one dialog of the options library and prints what happens to it meanwhile.

#include <clocale>
#include <iostream>

#include "StampCore.h"
#include "platform/library.h"
#include "ui/guest_application.h"

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const uint64_t owner = argc > 3 ? std::stoull(argv[3]) : 0;
    bool kept_alive = false;
    ui::set_host_hooks({
        .keep_alive = [&] { std::cout << (std::exchange(kept_alive, true) ? "" : "alive\n") << std::flush; },
        .owner_window = [&] { return owner; },
        .set_blocked = [](bool blocked) { std::cout << (blocked ? "blocked" : "free") << std::endl; },
    });
    const int end_code = platform::Library::at(argv[1]).function<decltype(DoOptions)>(argv[2])();
    ui::set_host_hooks({});
    std::cout << "end code " << end_code << ", locale " << std::setlocale(LC_TIME, nullptr) << std::endl;
}
