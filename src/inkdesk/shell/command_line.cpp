/*
 * Turns the program's arguments into a ReaderOrder. They are logged first, then the optional
 * parameters are found and decoded by parameter_text, parsed by read_parameters and completed from
 * the settings, and last the first argument is read as a command or document. Refused parameters
 * end the whole order, even when a document is named.
 */
#include "command_line.h"

#include "common/base64.h"
#include "common/log.h"
#include "common/param_completion.h"
#include "doc_manager.h"
#include "platform/text.h"

namespace {

// Arguments start after the program's own name: index 0 is the document or "-close", index 1 the
// Base64 text or "-ini".
constexpr size_t kParameterIndex = 1;
constexpr std::string_view kFileSwitch = "-ini";

platform::Path path_of(const CommandLine& line, const std::string& argument) {
    return line.folder / platform::native_path(argument);
}

void log_arguments(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Base64 hides nothing, and the parameters may hold an identity number or a whole document.
        const bool is_private = i == kParameterIndex && arguments[i] != kFileSwitch;
        QZ_LOG(kInfo) << "passed param " << i << " = "
                      << (is_private ? platform::formatted("<%zu bytes>", arguments[i].size()) : arguments[i]);
    }
}

std::string parameter_text(const CommandLine& line) {
    const std::string& argument = line.arguments[kParameterIndex];
    // The size test guards the index below: a file name after "-ini" needs at least three
    // arguments.
    if (argument != kFileSwitch || line.arguments.size() <= kParameterIndex + 1)
        return to_text(base64_decode(argument));
    const platform::Path file = path_of(line, line.arguments[kParameterIndex + 1]);
    QZ_LOG(kInfo) << "input param file:" << file;
    const auto base64 = platform::read_file(file);
    if (!base64)
        return {};
    // Reached after a successful read, so a file that could not be read is left in place.
    platform::remove_file(file);
    return to_text(base64_decode(as_text(*base64)));
}

std::optional<JsonParam> read_parameters(const CommandLine& line, const AppConfig& config) {
    const std::string text = parameter_text(line);
    QZ_LOG(kInfo) << "Json param from cmd line:" << masked_parameters(text);
    JsonParam param;
    const uint32_t code = param.parse(text);
    // The reader opens the document on its command line, so a copy that was sent along has no further use.
    const platform::ScopedPath sent_copy(param.InPDF.isName == 0 ? param.InPDF.PDF : "");
    // sent_copy already exists here, so it covers the refused case as well.
    if (code != 0) {
        QZ_LOG(kError) << "parse input json param failed, rv = " << platform::formatted("0x%08X", code);
        return std::nullopt;
    }
    QZ_LOG(kInfo) << "ProcessCommandLine......";
    merge_appconfig_to_jsonparam(param, config);
    return param;
}

}  // namespace

std::optional<ReaderOrder> read_command_line(const CommandLine& line, const AppConfig& config) {
    log_arguments(line.arguments);
    ReaderOrder order;
    if (line.arguments.empty())
        return order;
    if (line.arguments.size() > kParameterIndex) {
        order.param = read_parameters(line, config);
        if (!order.param)
            return std::nullopt;
    }
    const std::string& first = line.arguments.front();
    // "-close" counts only without parameters. An empty name or a web address is kept as it
    // stands, since joining it to the folder would turn it into a file path.
    if (!order.param && first == "-close")
        order.close = true;
    else if (first.empty() || DocManager::GetDocType(first) == DocType::kWeb)
        order.document = first;
    else
        order.document = path_of(line, first);
    return order;
}
