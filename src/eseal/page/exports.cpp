#include "page_control.h"
#include "platform/text.h"

extern "C" __attribute__((visibility("default"))) std::unique_ptr<web::PageControl> web_create_control(
    std::string_view class_name, std::shared_ptr<web::EventSink> sink) {
    for (const std::string_view name : eseal::kPageSealerClassNames)
        if (platform::equal_ignoring_case(class_name, name))
            return eseal::create_page_sealer(std::move(sink));
    return nullptr;
}
