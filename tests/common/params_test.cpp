/*
 * Checks how request parameters are parsed, completed from the settings and written back, and how
 * the result file is built and its images enciphered. Parsing answers with a code and leaves its
 * explanation in the log, so most refusals are checked in both places. The result tests write the
 * file, undo its Base64 and compare JSON trees. Secrets and files live under the test's home
 * folder, which the log shares.
 */
#include <gmock/gmock.h>

#include "common/base64.h"
#include "common/json.h"
#include "common/log.h"
#include "common/param_completion.h"
#include "common/sign_result.h"
#include "platform/folders.h"
#include "platform/secrets.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/programs.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// One fixture serves two suites through its aliases, since GoogleTest names a suite after the
// identifier given to TEST_F. The log is current from construction on, so whatever the code under
// test reports can be read back.
class Logged : public testing::Test {
protected:
    Logged() {
        m_log.open(m_path);
        m_log.make_current();
    }

    /// What has been logged since the last call.
    std::string new_log() {
        const std::string all = support::read_log(m_path);
        // std::exchange hands over the old length as the start of the substring and stores the new
        // one in the same step. The first call therefore also returns whatever opening the log
        // wrote.
        return all.substr(std::exchange(m_seen, all.size()));
    }

private:
    platform::Path m_path = support::home() / "test.log";
    QZLog m_log;
    // Number of bytes of the log that earlier calls of new_log() have covered.
    size_t m_seen = 0;
};

using Parameters = Logged;
using ResultFile = Logged;

// A refusal is recorded as a failure with the text, but the half-filled object is still returned,
// so the expectations of the caller run as well.
JsonParam parsed(std::string_view text) {
    JsonParam param;
    EXPECT_EQ(param.parse(text), 0u) << text;
    return param;
}

TEST_F(Parameters, EachRefusalHasItsCodeAndItsLine) {
    // The code tells which member was refused, and the line is a fragment that the log must
    // contain. An empty fragment matches whatever was logged, so those rows check the code alone.
    // Numbers must be written as integers that fit an int: 10.0 is refused although its value is
    // whole, and so is 3000000000. The last rows show what is let through: an empty SigSetting
    // list, null or wrongly typed values for some members, and a comment after the object.
    const struct {
        const char* text;
        uint32_t code;
        const char* line;
    } cases[] = {
        {"", 0x0F010001, ""},
        {"{", 0x0F010002, "parser json shell parameter failed, content = "},
        {"[1]", 0x0F010002, "parser json shell parameter failed"},
        {R"({"Version":3})", 0x0F010034, R"(json "Version" is not a string parameter)"},
        {R"({"SubmitDoc":1})", 0x0F010006, R"(json "SubmitDoc" is not a string parameter)"},
        {R"({"SigSetting":1,"GetSignImage":true})", 0x0F010008, "[WARN]"},
        {R"({"SigAlpha":1.5})", 0x0F01000C, R"("SigAlpha" is not a string)"},
        {R"({"InPDF":"a"})", 0x0F010013, R"(json "InPDF" is not a object parameter)"},
        {R"({"InPDF":{"isName":1}})", 0x0F010010, R"("isName" is not a string)"},
        {R"({"SigPos":{"OffsetY":1}})", 0x0F01002A, R"("OffsetY" is not a string)"},
        {R"({"SigPos":{"SigLeft":1}})", 0x0F01002A, R"("SigLeft" is not a string)"},
        {R"({"ExtScrLocation":{"Left":"1"}})", 0x0F010038, R"(json "Left" is not a int parameter)"},
        {R"({"ExtScrLocation":{"Top":10.0}})", 0x0F010039, "is not a int"},
        {R"({"SignDlgLocation":{"Width":3000000000}})", 0x0F01003C, "is not a int"},
        {R"({"OutFilePath":{"BaseName":"../up"}})", 0x0F01004E, "is not a file name"},
        {R"({"Server":{"ServerSig":"x"}})", 0x0F01001D, R"("ServerSig" is not a object)"},
        {R"({"CaptureMedia":[{}]})", 0x0F010032, "parse media element json object failed"},
        {R"({"ExternalMedia":[{"Position":"1"}]})", 0x0F010059, "parse Position failed"},
        {R"({"SigSetting":{"a":1}})", 0x0F010055, R"("SigSetting" is not a object)"},
        {R"({"SigSetting":[{"Name":"a"}]})", 0x0F010056, R"(json "SigPos" is null)"},
        {R"({"SigSetting":[7]})", 0x0F010056, R"(json "SigSetting"parse fail)"},
        {R"({"SigSetting":[]})", 0, R"(json "SigSetting" is not a string parameter)"},
        {R"({"SubmitDoc":null,"DocID":[],"InPDF":{},"PDFName":5} // and a comment)", 0, ""},
    };
    for (const auto& c : cases) {
        // A new object for each row keeps members read from one text out of the next. The log must
        // be read once per row too, or a line from an earlier row could satisfy a later one.
        EXPECT_EQ(JsonParam().parse(c.text), c.code) << c.text;
        EXPECT_THAT(new_log(), HasSubstr(c.line)) << c.text;
    }
}

TEST_F(Parameters, ScalarsFollowTheirOwnRules) {
    const JsonParam param = parsed(R"({"SubmitDoc":"TRUE","ClientSign":"true","GetResult":"7 up","ScrollRange":"far",
        "PopAndClose":"","OutPDF":"5","IsDelete":"yes","Name":"top","CardID":"42",
        "InPDF":{"isName":"1","PDF":"YS5wZGY="},"PDFName":"b.pdf",
        "SigSetting":[{"SigAlpha":60,"SigPos":{"KeyWordIndex":"all","SigLeft":"x"}},
                      {"SigAlpha":"61","SigPos":{"KeyWordIndex":"last","bSearchAll":true}}]})");
    // In order: "TRUE" counts as 0 because only the lower-case spelling is 1; "7 up" gives its
    // leading number; "far" has none and falls back to 400; an empty PopAndClose becomes 1; OutPDF
    // "5" becomes 1; and the absent GetSignImage stays kUnset.
    EXPECT_EQ(std::tuple(param.SubmitDoc, param.ClientSign, param.GetResult, param.ScrollRange, param.PopAndClose,
                         param.OutPDF, param.GetSignImage),
              std::tuple(0, 1, 7, 400, 1, 1, kUnset));
    EXPECT_EQ(param.IsDelete, "yes");
    // The Base64 in InPDF decodes to "a.pdf", but PDFName takes precedence.
    EXPECT_EQ(param.InPDF.PDF, "b.pdf");
    EXPECT_EQ(param.DefaultSigSetting.Name, "top");
    // A CardID at the top level also sets the identity type of the default setting to 1.
    EXPECT_EQ(param.DefaultSigSetting.IDCard.IDType, 1);
    ASSERT_EQ(param.SigSettings.size(), 2u);
    // SigAlpha is accepted both as a number and as a string of digits.
    EXPECT_EQ(param.SigSettings[0].SigAlpha, 60);
    EXPECT_EQ(param.SigSettings[1].SigAlpha, 61);
    // "all" turns on bSearchAll and leaves the index at its default, and the non-numeric SigLeft
    // is left at its default too. "last" is stored as index 1.
    EXPECT_EQ(param.SigSettings[0].SigPos, SignFieldInfo{.bSearchAll = true});
    EXPECT_EQ(param.SigSettings[1].SigPos, (SignFieldInfo{.KeyWordIndex = 1, .bSearchAll = true}));
}

TEST_F(Parameters, ComeInEitherEncoding) {
    // The second GBK byte of 錦 is a backslash.
    const std::string text =
        R"({"DocID":"張錦","OutFilePath":{"Path":")" + base64_encode(platform::to_gbk("/签好的")) + "\"}}";
    // Both encodings must give the same UTF-8 members. The path is GBK inside its Base64, and as
    // Base64 is plain ASCII, converting the text around it leaves it alone: it has to be decoded
    // on its own.
    for (const std::string& encoded : {text, platform::to_gbk(text)}) {
        EXPECT_EQ(parsed(encoded).DocID, "張錦");
        EXPECT_EQ(parsed(encoded).OutFilePath.Path, "/签好的");
    }
}

TEST_F(Parameters, ASentDocumentBecomesAFileOrFailsTheParse) {
    // The explicit length keeps the zero byte, at which a plain literal would end. Together with
    // 0xFF it shows that the document is carried as bytes and not as text.
    const std::string content("%PDF\0\xFF", 6);
    const std::string text = R"({"InPDF":{"isName":"0","PDF":")" + base64_encode(content) + "\"}}";
    // With isName "0" the member PDF carries the document itself. After parsing it holds the path
    // of a file with the decoded content.
    EXPECT_EQ(to_text(support::read_bytes(parsed(text).InPDF.PDF)), content);

    // No temporary folder to be had: no runtime folder, and no state folder to say which fresh one the user's
    // processes share.
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string state = std::getenv("XDG_STATE_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    // /dev/null is not a folder, so nothing can be created beneath it, whatever rights the user
    // has.
    setenv("XDG_STATE_HOME", "/dev/null/nowhere", 1);
    EXPECT_EQ(JsonParam().parse(text), 0x0F010012u);
    // The environment belongs to the whole process, so later tests depend on its being put back.
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

TEST_F(Parameters, AreWrittenInTheFormThatIsRead) {
    JsonParam untouched;
    // One empty setting is added so that the nested objects appear in the text too. Integers that
    // were never set are written as the lowest 32-bit value, -2147483648. The keys stand in byte
    // order, capitals first, which is why "PDF" precedes "isName".
    untouched.SigSettings.emplace_back();
    EXPECT_EQ(
        json_param_to_string(untouched),
        R"({"ClientSign":"-2147483648","DocID":"","ExtScrLocation":{"Left":-2147483648,"Top":-2147483648},)"
        R"("GetPDFImage":"-2147483648","GetResult":"-2147483648","GetSignImage":"-2147483648",)"
        R"("InPDF":{"PDF":"","isName":"-2147483648"},"IsDelete":"0","MHQOpenPos":"-2147483648",)"
        R"("OutFilePath":{"BaseName":"","Path":""},"OutPDF":"1","PopAndClose":"-2147483648","ScrollRange":"-2147483648",)"
        R"("Server":{"EMail":"","IsSync":"false","ServerSig":{"IsSig":"false","SigTid":""}},)"
        R"("SigSetting":[{"IDCard":{"IDNumber":"","IDType":"-2147483648"},"Name":"",)"
        R"("PenAttr":{"PenColor":"","PenWidth":"-2147483648"},"SigAlpha":100,"SigPos":{"AutoAdjustPos":"2147483648",)"
        R"("KeyWordIndex":"-2147483648","OffsetX":"-2147483648","OffsetY":"-2147483648","SearchKeyWord":"",)"
        R"("SigBottom":"-2147483648","SigHeight":"-2147483648","SigLeft":"-2147483648","SigWidth":"-2147483648",)"
        R"("SignPage":"-2147483648","bSearchAll":false},)"
        R"("SignDlgLocation":{"Left":-2147483648,"Top":-2147483648,"Width":-2147483648}}],)"
        R"("SubmitDoc":"-2147483648","Version":"3.0.0.0"})"
        "\n");

    // Every value differs, so that two members cannot change places unnoticed.
    const char* full = R"({"Version":"v","DocID":"合同","SubmitDoc":"2","ClientSign":"3","GetSignImage":"4",
        "GetResult":"5","ScrollRange":"6","PopAndClose":"7","MHQOpenPos":"8","InPDF":{"PDF":"","isName":"9"},"OutPDF":"0",
        "Server":{"IsSync":"s","EMail":"e","ServerSig":{"IsSig":"i","SigTid":"t"}},"IsDelete":"1","GetPDFImage":"10",
        "ExtScrLocation":{"Left":11,"Top":12},"OutFilePath":{"Path":"L3RtcA==","BaseName":"b"},
        "SigSetting":[{"Name":"n","SigAlpha":13,"IDCard":{"IDType":"14","IDNumber":"15"},
            "SigPos":{"SearchKeyWord":"k","KeyWordIndex":"16","SignPage":"17","AutoAdjustPos":"2147483648","OffsetX":"18",
                "OffsetY":"19","SigLeft":"20","SigBottom":"21","SigWidth":"22","SigHeight":"23","bSearchAll":true},
            "PenAttr":{"PenColor":"c","PenWidth":"24"},"SignDlgLocation":{"Left":25,"Top":26,"Width":27},
            "CaptureMedia":[{"Type":"T","SubType":"S","IsName":28}],
            "ExternalMedia":[{"Type":"U","SubType":"V","Hash":"H","Position":29}]}]})";
    // Trees are compared, so neither the order of keys nor spacing matters. The written text is
    // GBK and this source is UTF-8, hence the two readers. The path "L3RtcA==" is decoded to
    // "/tmp" by the parser and must be encoded again on the way out.
    EXPECT_EQ(json::read(json_param_to_string(parsed(full))), json::read_utf8(full));
}

TEST_F(Parameters, LogsHoldNeitherIdentityNumbersNorDocuments) {
    const std::string document(600, 'Q');
    const std::string text = R"({"DocID":"D","CardID":110101,"InPDF":{"PDF":")" + document +
                             R"("},"SigSetting":[{"IDCard":{"IDNumber":"110101X"}}]})";
    // The masks give the length as it was sent: 600 letters of Base64, not the bytes they decode
    // to. A CardID sent as a number is masked like a string, here with six digits.
    EXPECT_EQ(masked_parameters(text), R"({"CardID":"<6 bytes>","DocID":"D","InPDF":{"PDF":"<600 bytes>"},)"
                                       R"("SigSetting":[{"IDCard":{"IDNumber":"<7 bytes>"}}]})");
    // The closing brace is missing, so there are no members to mask one by one; the log gets only
    // the length of the whole text, 19 bytes.
    JsonParam().parse(R"({"CardID":"110101X")");
    EXPECT_THAT(new_log(), AllOf(HasSubstr("content = <19 bytes>"), Not(HasSubstr("110101X"))));
}

TEST_F(Parameters, MediaElementsNeedAHashOnlyWhenAskedFor) {
    const Json::Value photo = json::read(R"({"Content":"AA==","IsName":1,"Type":"Image"})").value();
    MediaElement element;
    EXPECT_TRUE(element.parse(photo, false));
    // A Position that was not sent reads as -1.
    EXPECT_EQ(std::tuple(element.Content, element.IsName, element.Position), std::tuple("AA==", 1, -1));
    EXPECT_FALSE(element.parse(photo, true));
    EXPECT_THAT(new_log(), HasSubstr("parse Hash failed"));
}

TEST_F(Parameters, AreCompletedFromTheSettingsInGroups) {
    // The values differ from one another and from those in the request, except that SignPage and
    // KeyWordIndex lie close to them, so a number in the result shows where it came from.
    const AppConfig config{.ScrollRange = 222,
                           .PopAndClose = 4,
                           .SearchKeyWord = "盖章",
                           .KeyWordIndex = 2,
                           .SignPage = 3,
                           .OffsetX = 4,
                           .OffsetY = 5,
                           .l = 6,
                           .b = 7,
                           .w = 8,
                           .h = 9,
                           .SignDlgLeft = 10};
    // The height is fixed at 9, the value of the settings, since neither request sends one.
    const auto position = [](const char* keyword, int index, int page, int x, int y, int left, int bottom, int width) {
        return SignFieldInfo{.SearchKeyWord = keyword,
                             .KeyWordIndex = index,
                             .SignPage = page,
                             .OffsetX = x,
                             .OffsetY = y,
                             .SigLeft = left,
                             .SigBottom = bottom,
                             .SigWidth = width,
                             .SigHeight = 9};
    };
    JsonParam param = parsed(R"({"PopAndClose":"0","SigSetting":[
        {"SigPos":{"OffsetX":"30","SigLeft":"31"},"SignDlgLocation":{"Left":1,"Top":2,"Width":0}},
        {"SigPos":{"SearchKeyWord":"签名","KeyWordIndex":"0","OffsetX":"30","SignPage":"0","SigWidth":"32"}}]})");
    merge_appconfig_to_jsonparam(param, config);
    // The "0" sent for PopAndClose counts as a value and withstands the 4 of the settings, while
    // the missing ScrollRange takes 222. GetSignImage becomes 0, and ClientSign is left unset.
    EXPECT_EQ(std::tuple(param.GetSignImage, param.ScrollRange, param.PopAndClose, param.ClientSign),
              std::tuple(0, 222, 0, kUnset));
    // Without a keyword of its own, a setting takes its whole position from the settings, so even
    // the offset 30 and the left edge 31 that it sent are replaced by 4 and 6.
    EXPECT_EQ(param.SigSettings.at(0).SigPos, position("盖章", 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(param.SigSettings.at(0).SignDlgLocation.Left, 10);
    // With its own keyword, a setting keeps what it sent, so page 0 and offset 30 survive. Index
    // "0" becomes 1, the missing OffsetY becomes 0, and left and bottom stay unset; only the
    // height comes from the settings.
    EXPECT_EQ(param.SigSettings.at(1).SigPos, position("签名", 1, 0, 30, 0, kUnset, kUnset, 32));

    JsonParam top_level_only = parsed(R"({"SigPos":{"SignPage":"1"}})");
    merge_appconfig_to_jsonparam(top_level_only, config);
    // A position outside any SigSetting still yields one setting, completed by the same rule: no
    // keyword, so page 1 gives way to 3.
    ASSERT_EQ(top_level_only.SigSettings.size(), 1u);
    EXPECT_EQ(top_level_only.SigSettings[0].SigPos, position("盖章", 2, 3, 4, 5, 6, 7, 8));
}

// Writes the result to the default place and returns the JSON that the file's Base64 holds. If
// that cannot be parsed, value() throws and the test fails.
Json::Value written(const SignResult& result) {
    EXPECT_TRUE(write_result_file(result, ""));
    return json::read(as_text(base64_decode(as_text(support::read_bytes(result_file_path("")))))).value();
}

SignResult result_with_image(ByteView image) {
    SignResult result;
    result.add({.Result = "0", .SignImage = to_bytes(image)});
    return result;
}

TEST_F(ResultFile, HoldsEveryItemWithTheReasonOfItsCode) {
    SignResult result{.DocID = "合同", .SignPDF = "cGRm"};
    result.add(
        {.Result = "2", .UserID = "u", .SignType = {.Token = "UKey"}, .Media = {{1, 0, "Image", "jpg", {1, 2, 3}}}});
    // The code 42 has no reason of its own and is written as the general failure, 65536. Items are
    // numbered from 1 in the order of add().
    result.add({.Result = "42"});
    result.ExpDocImage.push_back({2, 0, "c", 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(written(result), json::read_utf8(R"({"Version":"2.0.0.0","DocID":"合同","SignPDF":"cGRm","SigResult":[
        {"SigIndex":1,"Result":"2","Reason":"Require certificate  failed!","Signer":"","UserID":"u","SignTime":"",
         "SignType":{"Token":"UKey","TimeSource":""},
         "Media":[{"MediaIndex":1,"IsName":0,"Type":"Image","SubType":"jpg","Content":"AQID"}]},
        {"SigIndex":2,"Result":"65536","Reason":"Sign operation fail!","Signer":"","UserID":"","SignTime":"",
         "SignType":{"Token":"","TimeSource":""}}],
        "ExpDocImage":[{"Type":2,"Name":0,"Content":"c","Length":3,"Width":4,"Height":5,"XDPI":6,"YDPI":7,
                        "BitsPerPixel":8,"PageCount":9}]})"));
}

TEST_F(ResultFile, SignImagesDecipherWithOpenSsl) {
    // The key is the first 16 bytes of the secret; the rest must have no influence.
    ASSERT_TRUE(platform::secrets::set(kResultKeySecret, "0123456789abcdef and the unused rest"));
    const SignResult result = result_with_image("GIF89a 16 bytes.");
    const Bytes sealed = base64_decode(written(result)["SigResult"][0]["SignImage"].asString());
    // The 16 bytes of the initialisation vector, then 32 of ciphertext: the image fills one block
    // exactly, so padding adds a whole second one.
    ASSERT_EQ(sealed.size(), 48u);

    const support::Finished opened =
        support::run({"openssl", "enc", "-d", "-aes-128-cbc", "-K", to_hex("0123456789abcdef"), "-iv",
                      to_hex(ByteView(sealed).first(16))},
                     ByteView(sealed).subspan(16));
    EXPECT_EQ(opened.output, "GIF89a 16 bytes.");
    EXPECT_EQ(to_text(decrypt_sign_image(sealed)), "GIF89a 16 bytes.");
    // Each call draws a new initialisation vector, so the same image never seals to the same bytes
    // twice in practice.
    EXPECT_NE(encipher_sign_image("GIF89a 16 bytes."), sealed);
}

TEST_F(ResultFile, AShortKeyGivesAnEmptyImageAndLogsNoInk) {
    // Fifteen bytes are one too few for an AES-128 key.
    ASSERT_TRUE(platform::secrets::set(kResultKeySecret, "fifteen bytes.."));
    // The member must be present and empty: a missing one would read as null, which does not equal
    // "".
    EXPECT_EQ(written(result_with_image("my handwriting"))["SigResult"][0]["SignImage"], "");
    EXPECT_THAT(new_log(), AllOf(HasSubstr("encrypt image failed, image = "), Not(HasSubstr("my handwriting"))));
}

TEST_F(ResultFile, GoesIntoTheCacheFolderWithOrWithoutItsSlash) {
    const platform::Path cache = support::home() / "cache";
    EXPECT_FALSE(write_result_file({}, cache));
    EXPECT_THAT(new_log(), HasSubstr("_waccess with 6 failed, rv = -1"));

    ASSERT_TRUE(platform::make_folders(cache));
    EXPECT_TRUE(write_result_file({}, cache));
    // Both spellings must lead to the same file, so the second write replaces the first and the
    // folder lists one name.
    EXPECT_TRUE(write_result_file({}, cache.native() + "/"));
    EXPECT_THAT(support::names_in(cache), testing::ElementsAre("vemo_mhq_sign_result.txt"));
}

}  // namespace
