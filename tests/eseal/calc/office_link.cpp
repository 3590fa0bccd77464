/*
 * Reaches an office suite that runs in another process and hands back its component context.
 * connect() builds a context inside this process once, asks a resolver made from it for the named
 * pipe, and tries again until the suite answers or the wait runs out, which throws.
 */
#include "office_link.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>

#include <fstream>
#include <stdexcept>

#include "support/home.h"
#include "support/wait.h"

namespace office_link {

using namespace css::uno;

namespace {

constexpr char kProgram[] = "file:///usr/lib/libreoffice/program";

/// A context of this process that knows the suite's types and how to reach it.
Reference<XComponentContext> local_context() {
    const auto ini = support::home() / "office-link.ini";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the bootstrap is given its URL.
    std::ofstream(ini) << "[Bootstrap]\nURE_INTERNAL_LIB_DIR=" << kProgram << "\nLO_LIB_DIR=" << kProgram
                       << "\nUNO_TYPES=" << kProgram << "/types.rdb " << kProgram
                       << "/types/offapi.rdb\nUNO_SERVICES=" << kProgram << "/services.rdb\n";
    rtl::OUString url;
    osl::FileBase::getFileURLFromSystemPath(rtl::OStringToOUString(ini.c_str(), RTL_TEXTENCODING_UTF8), url);
    return cppu::defaultBootstrap_InitialComponentContext(url);
}

}  // namespace

std::string utf8(const rtl::OUString& text) {
    return rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr();
}

Reference<XComponentContext> connect(const std::string& pipe) {
    static const Reference<XComponentContext> local = local_context();
    const Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
    const rtl::OUString url =
        rtl::OUString::createFromAscii(("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext").c_str());
    Reference<XComponentContext> remote;
    // A suite that is still starting refuses with NoConnectException, which here means only
    // another try; other exceptions are not caught. A resolved object without the context
    // interface leaves `remote` empty and counts as no answer.
    const bool answered = support::wait_until([&] {
        try {
            remote.set(resolver->resolve(url), UNO_QUERY);
        } catch (const css::connection::NoConnectException&) {
        }
        return remote.is();
    });
    if (!answered)
        throw std::runtime_error("the office suite never answered on " + pipe);
    return remote;
}

}  // namespace office_link
