#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Json {
class Value;
}

// The parameters of one signing request, as a web page gives them. Members are named after their JSON keys, which
// docs/reader.md explains. Texts are UTF-8.

/// What an integer member holds until the JSON or the settings give it a value.
constexpr int kUnset = std::numeric_limits<int>::min();

/// Where a signature goes: after a keyword, or at a rectangle (in points) of a page.
struct SignFieldInfo {
    std::string SearchKeyWord;
    int KeyWordIndex = kUnset;
    int SignPage = kUnset;
    uint32_t AutoAdjustPos = static_cast<uint32_t>(kUnset);  ///< written, never read
    int OffsetX = kUnset;
    int OffsetY = kUnset;
    int SigLeft = kUnset;
    int SigBottom = kUnset;
    int SigWidth = kUnset;
    int SigHeight = kUnset;
    bool bSearchAll = false;

    bool operator==(const SignFieldInfo&) const = default;
};

struct PenAttributes {
    std::string PenColor;
    int PenWidth = kUnset;
};

struct IdentityCard {
    int IDType = kUnset;
    std::string IDNumber;
};

struct DialogLocation {
    int Left = kUnset;
    int Top = kUnset;
    int Width = kUnset;
};

/// Evidence to be captured with a signature.
struct CaptureMediaItem {
    std::string Type;
    std::string SubType;
    int IsName = -1;

    bool parse(const Json::Value& value);
};

/// Evidence that the page has gathered itself.
struct ExternalMediaItem {
    std::string Type;
    std::string SubType;
    std::string Hash;
    int Position = -1;

    bool parse(const Json::Value& value);
};

/// One element of the "Media" list that the signing engine and the device adaptor hand back.
struct MediaElement {
    std::string Content;  ///< Base64 of the data, or a file name when IsName is 1
    int IsName = 0;
    std::string Type;
    std::string SubType;
    std::string Hash;
    int Position = -1;

    /// False, with a log line, for an empty element or a member of the wrong type.
    bool parse(const Json::Value& value, bool hash_required);
};

/// The settings of one sign field.
struct SigSetting {
    std::string Name;
    int SigAlpha = 100;
    IdentityCard IDCard;
    SignFieldInfo SigPos;
    PenAttributes PenAttr;
    DialogLocation SignDlgLocation;
    std::vector<CaptureMediaItem> CaptureMedia;
    std::vector<ExternalMediaItem> ExternalMedia;

    void reset() { *this = {}; }
};

struct InputPdf {
    std::string PDF;  ///< a path; content that was sent in its place has been written to a temporary file
    int isName = kUnset;
};

struct ServerSignature {
    std::string IsSig = "false";
    std::string SigTid;
};

struct ServerOptions {
    std::string IsSync = "false";
    std::string EMail;
    ServerSignature ServerSig;
};

struct ScreenLocation {
    int Left = kUnset;
    int Top = kUnset;
};

/// The folder and base name of the signed file and of captured photos.
struct OutputPlace {
    std::string Path;
    std::string BaseName;
};

struct JsonParam {
    std::string Version = "3.0.0.0";
    std::string DocID;
    int SubmitDoc = kUnset;
    int ClientSign = kUnset;
    int GetSignImage = kUnset;
    int GetResult = kUnset;
    int ScrollRange = kUnset;
    int PopAndClose = kUnset;
    int MHQOpenPos = kUnset;
    InputPdf InPDF;
    int OutPDF = 1;
    ServerOptions Server;
    std::string IsDelete = "0";
    int GetPDFImage = kUnset;
    ScreenLocation ExtScrLocation;
    OutputPlace OutFilePath;
    std::vector<SigSetting> SigSettings;
    /// Takes the sign-field keys of the top level. The browser control uses it; the reader does not.
    SigSetting DefaultSigSetting;
    std::string TempPath;

    void reset() { *this = {}; }

    /// Reads a JSON object, in GBK or UTF-8, over what the record holds; "SigSetting" elements are appended.
    /// Gives 0 or a code 0x0F01nnnn. The first key of a wrong type is logged and ends the reading.
    uint32_t parse(std::string_view text);

    /// What PopAndClose asks for after a signature.
    bool shows_result() const { return PopAndClose == 1 || PopAndClose == 2; }
    bool closes_when_done() const { return PopAndClose == 2 || PopAndClose == 4; }
};

// The parts that the browser control also accepts on their own. Each gives 0 or a code, as JsonParam::parse does.
uint32_t parse_sig_pos(const Json::Value& object, SignFieldInfo& position);
uint32_t parse_external_media(const Json::Value& array, std::vector<ExternalMediaItem>& items);
uint32_t parse_sig_setting_array(const Json::Value& array, std::vector<SigSetting>& settings);

/// The record with the keys and value forms that `parse` reads, except that "PDF" is not in Base64.
Json::Value write_request_echo(const JsonParam& param);
Json::Value write_server_json(const ServerOptions& server);

/// That value as one line of GBK.
std::string json_param_to_string(const JsonParam& param);

/// A parameter text (GBK or UTF-8) made fit for a log: identity numbers and an embedded document give way to their
/// lengths, as does the whole of a text that is not JSON.
std::string masked_parameters(std::string_view text);
