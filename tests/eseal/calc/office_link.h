#pragma once

#include <com/sun/star/uno/XComponentContext.hpp>

#include <string>

/// The component model of an office suite that runs in another process, reached over a named pipe as any program of
/// the suite's users reaches it. A failure throws.
namespace office_link {

namespace css = com::sun::star;

/// The office suite's own context, once it answers on the pipe.
css::uno::Reference<css::uno::XComponentContext> connect(const std::string& pipe);

std::string utf8(const rtl::OUString& text);

}  // namespace office_link
