#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/base64.h"
#include "common/json.h"
#include "common/reader_instance.h"
#include "common/sign_result.h"
#include "control_codes.h"
#include "mhq_control.h"
#include "parameter_text.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "result_reading.h"
#include "support/files.h"
#include "support/home.h"
#include "support/wait.h"

namespace {

using testing::ElementsAre;

/// A control whose page looks for the result itself, so that nothing waits in the background.
class Control : public testing::Test {
protected:
    Control() { control.set_who_find_result(0); }

    /// Starts without a document, which leaves the parameters in a file, and gives them.
    Json::Value started_parameters() {
        EXPECT_EQ(control.start_sign(), mhq_code::kOk);
        const auto text = platform::read_file(exchange_folder({}) / "vemo_mhq_parameter.ini");
        return json::read(as_text(base64_decode(as_text(text.value())))).value();
    }

    /// Leaves a result as the reader would.
    static void reader_leaves(const SignResult& result) { ASSERT_TRUE(write_result_file(result, {})); }

    static SignResult signed_result(const std::string& doc_id, const Bytes& image = to_bytes("GIF89a")) {
        SignResult result;
        result.DocID = doc_id;
        result.SignPDF = base64_encode("/nowhere/signed.pdf");
        SigResult signature;
        signature.Result = "0";
        signature.SignImage = image;
        result.add(signature);
        return result;
    }

    AppConfig config;
    std::vector<int32_t> events;
    MhqControl control{config, [this](int32_t found) { events.push_back(found); }};
};

TEST(ParameterJson, AnUntouchedRequestIsWrittenInFull) {
    JsonParam param;
    param.SigSettings = {param.DefaultSigSetting};
    EXPECT_EQ(
        parameter_json(param),
        R"({"ClientSign":"-2147483648","DocID":"","ExtScrLocation":{"Left":-2147483648,"Top":-2147483648},"GetPDFImage":"-2147483648","GetResult":"-2147483648","GetSignImage":"-2147483648","InPDF":{"PDF":"","isName":"-2147483648"},"IsDelete":"0","MHQOpenPos":"-2147483648","OutFilePath":{"BaseName":"","Path":""},"OutPDF":"1","PopAndClose":"-2147483648","ScrollRange":"-2147483648","Server":{"EMail":"","IsSync":"false","ServerSig":{"IsSig":"false","SigTid":""}},"SigSetting":[{"IDCard":{"IDNumber":"","IDType":"-2147483648"},"Name":"","PenAttr":{"PenColor":"","PenWidth":"-2147483648"},"SigAlpha":100,"SigPos":{"AutoAdjustPos":"2147483648","KeyWordIndex":"-2147483648","OffsetX":"-2147483648","OffsetY":"-2147483648","SearchKeyWord":"","SigBottom":"-2147483648","SigHeight":"-2147483648","SigLeft":"-2147483648","SigWidth":"-2147483648","SignPage":"-2147483648","bSearchAll":false},"SignDlgLocation":{"Left":-2147483648,"Top":-2147483648,"Width":-2147483648}}],"SubmitDoc":"-2147483648","Version":"3.0.0.0"})"
        "\n");

    // The reader reads the document's name back from Base64.
    param.InPDF = {"/文件/合同 一.pdf", 1};
    JsonParam read;
    ASSERT_EQ(read.parse(parameter_json(param)), 0u);
    EXPECT_EQ(read.InPDF.PDF, "/文件/合同 一.pdf");
}

TEST_F(Control, SettersStoreWhatTheReaderIsToRead) {
    control.set_doc_id(platform::to_gbk("合同"));
    control.need_submit_doc(2);
    control.set_pen_attribute("", 0);
    control.set_sig_alpha(40);
    control.need_delete_signed_pdf(3);
    control.set_id_card(1, "110101199003077777");
    EXPECT_EQ(control.set_sign_pos(R"({"SignPage":"2","SigLeft":"10"})"), 0);
    EXPECT_EQ(control.set_sign_pos("{}"), 0);
    EXPECT_EQ(control.set_external_media(R"([{"Type":"photo","SubType":"jpg","Hash":"h","Position":1}])"), 0);
    EXPECT_EQ(control.set_external_media(R"([{"Type":"audio","SubType":"wav","Hash":"h","Position":2}])"), 0);

    const Json::Value written = started_parameters();
    EXPECT_EQ(written["DocID"], "合同");
    EXPECT_EQ(written["SubmitDoc"], "0");
    EXPECT_EQ(written["GetResult"], "0");
    EXPECT_EQ(written["IsDelete"], "true");
    const Json::Value& field = written["SigSetting"][0];
    EXPECT_EQ(field["PenAttr"]["PenColor"], "INT_MIN");
    EXPECT_EQ(field["SigAlpha"], 40);
    EXPECT_EQ(field["SigPos"]["SignPage"], "2");
    EXPECT_EQ(field["ExternalMedia"].size(), 2u);
    EXPECT_EQ(support::mode_of(exchange_folder({}) / "vemo_mhq_parameter.ini"), 0600u);
}

TEST_F(Control, TheSignFieldsComeFromTheMultiSignListOrTheSingleSetters) {
    control.set_doc_id("D1");
    EXPECT_EQ(control.set_multi_sign("[]"), 0);
    EXPECT_FALSE(started_parameters().isMember("SigSetting"));
    EXPECT_EQ(control.set_multi_sign(platform::to_gbk(R"([{"Name":"甲","SigPos":{}},{"Name":"乙","SigPos":{}}])")), 0);
    const Json::Value two = started_parameters()["SigSetting"];
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1]["Name"], "乙");
    EXPECT_EQ(started_parameters()["SigSetting"].size(), 1u) << "the list serves one start";

    // setParameter keeps the sign field of the top level, not a list.
    EXPECT_EQ(
        control.setParameter(base64_encode(
            R"({"DocID":"D2","GetResult":"0","Name":"丙","SigSetting":[{"Name":"甲","SigPos":{}},{"Name":"乙","SigPos":{}}]})")),
        0);
    const Json::Value one = started_parameters()["SigSetting"];
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]["Name"], "丙");
}

TEST_F(Control, RefusedInputGivesItsNumberAndChangesNothing) {
    const platform::Path file = support::write_file("a file", "x");
    // A folder where anyone may put a link in place of the file to be written, and a document named through a link.
    const platform::Path shared = support::home() / "shared";
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 01777);
    // A folder of this user's own, reached through a link that another user may change or that is another user's.
    const platform::Path mine = support::home() / "mine";
    std::filesystem::create_directory(mine);
    chmod(mine.c_str(), 0700);
    const platform::Path open_to_all = support::home() / "open to all";
    std::filesystem::create_directory(open_to_all);
    chmod(open_to_all.c_str(), 0777);
    std::filesystem::create_directory_symlink(mine, open_to_all / "out");
    std::filesystem::create_directory_symlink(mine, shared / "out");
    const bool theirs = lchown((shared / "out").c_str(), 65534, 65534) == 0;
    const platform::Path contract = support::write_file("contract.pdf", "%PDF-1.4");
    std::filesystem::create_symlink(contract, shared / "link.pdf");
    const std::string link = base64_encode((shared / "link.pdf").native());
    const auto start_through_link = [&](bool on_server) {
        control.set_doc_id("L1");
        control.need_client_sign(on_server ? 0 : 1);
        control.sign_pdf_on_server("T1");
        EXPECT_EQ(control.set_input_pdf(link, 1), 0) << "the name alone is not looked at";
        return control.start_sign();
    };
    const struct {
        const char* name;
        std::function<int32_t()> call;
        int32_t code;
    } cases[] = {
        {"empty document id", [&] { return control.set_doc_id(""); }, 6},
        {"null signer", [&] { return control.set_signer_name(std::nullopt); }, 19},
        {"empty signer", [&] { return control.set_signer_name(""); }, 0},
        {"position as a list", [&] { return control.set_sign_pos("[1]"); }, 20},
        {"position as a text", [&] { return control.set_sign_pos(R"("abc")"); }, 20},
        {"position not JSON", [&] { return control.set_sign_pos("{"); }, 20},
        {"no timeout", [&] { return control.set_timeout(0); }, 29},
        {"dialog without width", [&] { return control.set_sign_dlg_location(10, 20, 0); }, 26},
        {"no output folder", [&] { return control.set_out_file_path("", "o"); }, 27},
        {"base name leaving its folder", [&] { return control.set_out_file_path("/tmp", "../o"); }, 27},
        {"one-character folder", [&] { return control.set_out_file_path(".", "o"); }, 28},
        {"a file for a folder", [&] { return control.set_out_file_path(file.native(), "o"); }, 28},
        {"a folder that others may write", [&] { return control.set_out_file_path(shared.native(), "o"); }, 28},
        {"a folder reached through a folder that others may write",
         [&] { return control.set_out_file_path((open_to_all / "out").native(), "o"); }, 28},
        {"a folder reached through another user's link",
         [&] { return theirs ? control.set_out_file_path((shared / "out").native(), "o") : 28; }, 28},
        {"a folder of this user's own", [&] { return control.set_out_file_path(mine.native(), "o"); }, 0},
        {"output folder in parameters that others may write",
         [&] {
             return control.setParameter(base64_encode(R"({"DocID":"a","OutFilePath":{"Path":")" +
                                                       base64_encode(shared.native()) + R"(","BaseName":"o"}})"));
         },
         5},
        {"empty multi-sign", [&] { return control.set_multi_sign(""); }, 31},
        {"multi-sign object", [&] { return control.set_multi_sign("{}"); }, 32},
        {"empty media", [&] { return control.set_external_media(""); }, 33},
        {"media object", [&] { return control.set_external_media("{}"); }, 34},
        {"no template", [&] { return control.sign_pdf_on_server(""); }, 24},
        {"not Base64 content", [&] { return control.set_input_pdf("abc", 0); }, 18},
        {"empty parameters", [&] { return control.setParameter(""); }, 21},
        {"parameters not Base64", [&] { return control.setParameter("abc"); }, 5},
        {"parameters without id", [&] { return control.setParameter(base64_encode(R"({"SubmitDoc":"1"})")); }, 5},
        {"base name in parameters",
         [&] { return control.setParameter(base64_encode(R"({"DocID":"a","OutFilePath":{"BaseName":"../x"}})")); }, 5},
        {"start without id", [&] { return control.start_sign(); }, 0x0F010004},
        {"a document named through a link", [&] { return start_through_link(false); }, 18},
        {"a document for the server named through a link", [&] { return start_through_link(true); }, 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.code) << c.name;
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(as_text(support::read_bytes(contract)), "%PDF-1.4");
}

TEST_F(Control, ADocumentIsSignedInPlaceOnlyWhereAFolderForTheSignedFileCouldBeNamed) {
    // Without a folder for the signed file the reader writes it over the document, so the document's folder is held
    // to the rule of a named one. None of these starts a reader.
    const auto folder = [](const char* name, mode_t mode, uid_t owner) {
        const platform::Path path = support::home() / name;
        std::filesystem::create_directory(path);
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        if (owner != geteuid()) {
            EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
        }
        return path;
    };
    std::vector<platform::Path> refused = {folder("open to all", 0777, geteuid()), folder("sticky", 01777, geteuid())};
    if (geteuid() == 0)
        refused.push_back(folder("another user's", 0755, 65534));
    for (const platform::Path& place : refused) {
        const platform::Path document = place / "contract.pdf";
        ASSERT_TRUE(platform::replace_file(document, "%PDF-1.4"));
        control.set_doc_id("P1");
        EXPECT_EQ(control.set_input_pdf(base64_encode(document.native()), 1), 0);
        EXPECT_EQ(control.start_sign(), 18) << place;
        const std::string parameters =
            R"({"DocID":"P2","InPDF":{"isName":"1","PDF":")" + base64_encode(document.native()) + R"("}})";
        EXPECT_EQ(control.setParameter(base64_encode(parameters)), 18) << place;
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(Control, ParametersAreReadAsTheyCameAndMendedOnlyWhenTheyAreNoJson) {
    const auto doc_id_of = [&](const std::string& json) {
        EXPECT_EQ(control.setParameter(base64_encode(json)), 0) << json;
        return started_parameters()["DocID"].asString();
    };
    EXPECT_EQ(doc_id_of(R"({"DocID":"C:\\Docs","GetResult":"0"})"), R"(C:\Docs)");
    EXPECT_EQ(doc_id_of(R"({"DocID":"C:\Docs","GetResult":"0"})"), "C://Docs");
    // A GBK trail byte can be a backslash.
    EXPECT_EQ(doc_id_of(platform::to_gbk(R"({"DocID":"数据","GetResult":"0"})")), "数据");
}

TEST_F(Control, ContentGivenInPlaceOfANameGoesIntoAPrivateFileOfItsOwnForAsLongAsItsSigning) {
    const auto copies = [] {
        std::vector<std::string> pdfs;
        for (const std::string& name : support::names_in(platform::temp_folder()))
            if (name.ends_with(".pdf"))
                pdfs.push_back(name);
        return pdfs;
    };
    EXPECT_EQ(control.set_input_pdf(base64_encode("%PDF-1.4 first"), 0), 0);
    EXPECT_EQ(control.set_input_pdf(base64_encode("%PDF-1.4 content"), 0), 0);
    const std::vector<std::string> names = copies();
    ASSERT_EQ(names.size(), 1u) << "the first document is no longer the one to be signed";
    EXPECT_EQ(support::mode_of(platform::temp_folder() / names[0]), 0600u);
    EXPECT_EQ(as_text(support::read_bytes(platform::temp_folder() / names[0])), "%PDF-1.4 content");

    // Each way in which a signing ends takes its copy away: the result read, the signing stopped, the control gone.
    const std::function<void(MhqControl&)> endings[] = {
        [](MhqControl& c) { c.getSignResult(); },
        [](MhqControl& c) { c.getSignResult2(); },
        [](MhqControl& c) { c.stop_sign(); },
    };
    for (const auto& end : endings) {
        control.set_doc_id("C1");
        end(control);
        EXPECT_THAT(copies(), testing::IsEmpty());
        // Parameters that are refused keep no copy either.
        EXPECT_EQ(control.setParameter(base64_encode(R"({"DocID":"","InPDF":{"isName":"0","PDF":")" +
                                                     base64_encode("%PDF-1.4 refused") + R"("}})")),
                  5);
        EXPECT_THAT(copies(), testing::IsEmpty());
        EXPECT_EQ(control.set_input_pdf(base64_encode("%PDF-1.4 again"), 0), 0);
        EXPECT_EQ(copies().size(), 1u);
    }
    {
        MhqControl released{config, [](int32_t) {}};
        EXPECT_EQ(released.set_input_pdf(base64_encode("%PDF-1.4 released"), 0), 0);
    }
    control.stop_sign();
    EXPECT_THAT(copies(), testing::IsEmpty());
}

TEST_F(Control, APageThatLooksItselfGetsTheShortResultOnce) {
    control.set_doc_id("D1");
    control.set_who_find_result(0);
    EXPECT_EQ(control.check_result(), 23);
    EXPECT_EQ(as_text(base64_decode(control.getSignResult())),
              "{\"DocID\":\"D1\",\"Reason\":\"result content is null\",\"Result\":\"-101\"}\n");

    const Bytes image = to_bytes("GIF89a picture");
    control.set_doc_id("D2");
    control.set_who_find_result(0);
    ASSERT_EQ(control.start_sign(), 0);
    reader_leaves(signed_result("D2", image));
    control.set_who_find_result(0);
    EXPECT_EQ(control.check_result(), 0);
    const auto simple = json::read(as_text(base64_decode(control.getSignResult())));
    ASSERT_TRUE(simple);
    EXPECT_EQ((*simple)["Result"], "0");
    EXPECT_EQ((*simple)["Reason"], base64_encode("/nowhere/signed.pdf")) << "a signed result names its file";
    EXPECT_EQ(base64_decode((*simple)["SignImage"].asString()), image);
    EXPECT_EQ(control.check_result(), 23) << "the result call took the file";
}

TEST_F(Control, APageThatLooksItselfLeavesTheResultOfAnotherDocumentAlone) {
    reader_leaves(signed_result("D2"));
    control.set_doc_id("D1");
    control.set_who_find_result(0);
    EXPECT_EQ(control.check_result(), 23);
    EXPECT_EQ(json::read(as_text(base64_decode(control.getSignResult()))).value()["Result"], "-101");
    EXPECT_TRUE(platform::file_exists(result_file_path({}))) << "it is the other request's";

    control.set_doc_id("D1");
    control.set_who_find_result(0);
    ASSERT_EQ(control.start_sign(), 0);
    EXPECT_TRUE(platform::file_exists(result_file_path({}))) << "a start clears only what its own document left";
}

std::string result_of(const std::string& answer) {
    return json::read(as_text(base64_decode(answer))).value_or(Json::Value())["Result"].asString();
}

/// Every way an instance that looks itself has to find a result, none of which may take another's.
void finds_nothing_by_any_method(MhqControl& control, const std::string& doc_id) {
    for (const bool full : {false, true}) {
        if (!doc_id.empty())
            control.set_doc_id(doc_id);
        control.set_who_find_result(0);
        control.need_sign_image(1);
        EXPECT_EQ(control.check_result(), 23) << doc_id;
        EXPECT_EQ(result_of(full ? control.getSignResult2() : control.getSignResult()), "-101") << doc_id << full;
    }
}

TEST_F(Control, AResultGoesOnlyToTheInstanceThatStartedItsSigning) {
    control.set_doc_id("D1");
    ASSERT_EQ(control.start_sign(), 0);
    reader_leaves(signed_result("D1"));

    // Another page's instance, whatever it asks and whatever DocID it names, finds nothing and deletes nothing.
    std::atomic<int32_t> other_event = -1;
    MhqControl other{config, [&](int32_t found) { other_event = found; }};
    for (const char* doc_id : {"", "D1", "D2"})
        finds_nothing_by_any_method(other, doc_id);
    // Nor may it wait for a result of the same DocID, in any mode.
    for (const int32_t looks : {0, 1}) {
        other.set_doc_id("D1");
        other.set_who_find_result(looks);
        EXPECT_EQ(other.start_sign(), mhq_code::kLaunchDocIdEmpty) << looks;
        const std::string parameters = R"({"DocID":"D1","GetResult":")" + std::to_string(looks) + R"("})";
        EXPECT_EQ(other.setParameter(base64_encode(parameters)), mhq_code::kParametersRefused) << looks;
    }
    other.set_doc_id("D2");
    other.set_who_find_result(1);
    other.set_timeout(1);
    ASSERT_EQ(other.start_sign(), 0) << "a start of another document";
    ASSERT_TRUE(support::wait_until([&] { return other_event != -1; }));
    EXPECT_EQ(other_event, 1) << "its watch gave up";
    EXPECT_TRUE(platform::file_exists(result_file_path({})));

    control.set_who_find_result(0);
    EXPECT_EQ(control.check_result(), 0);
    EXPECT_EQ(result_of(control.getSignResult()), "0");
    // Once the result is taken, the DocID is free again.
    other.set_doc_id("D1");
    other.set_who_find_result(0);
    EXPECT_EQ(other.start_sign(), 0);
}

TEST_F(Control, AStartOfAnotherInstanceTakesNoResultAwayFromTheOneBefore) {
    std::atomic<int32_t> later_event = -1;
    MhqControl later{config, [&](int32_t found) { later_event = found; }};
    control.set_doc_id("D1");
    ASSERT_EQ(control.start_sign(), 0);
    // The later one starts while the reader still has the first document open, one page looking itself, one not.
    later.set_doc_id("D2");
    later.set_who_find_result(1);
    later.set_timeout(60);
    ASSERT_EQ(later.start_sign(), 0);

    // The user signs the first document: its result is the first instance's alone.
    reader_leaves(signed_result("D1"));
    finds_nothing_by_any_method(later, "D2");
    control.set_who_find_result(0);
    EXPECT_EQ(control.check_result(), 0);
    EXPECT_EQ(result_of(control.getSignResult()), "0");
    EXPECT_EQ(later_event, -1) << "the later watch waits on";

    // Then the later document: the later instance's watch takes it, and the first finds nothing of it.
    reader_leaves(signed_result("D2"));
    ASSERT_TRUE(support::wait_until([&] { return later_event != -1; }));
    EXPECT_EQ(later_event, 0);
    EXPECT_EQ(result_of(later.getSignResult()), "0");
    finds_nothing_by_any_method(control, "");
}

TEST_F(Control, AResultThatWasThereBeforeTheStartIsNotItsResult) {
    reader_leaves(signed_result("D1"));
    control.set_doc_id("D1");
    ASSERT_EQ(control.start_sign(), 0);
    EXPECT_EQ(control.check_result(), 23) << "it lay there before the start";

    MhqControl other{config, [](int32_t) {}};
    other.set_doc_id("D2");
    other.set_who_find_result(0);
    ASSERT_EQ(other.start_sign(), 0);
    // A result whose DocID cannot be read goes to an instance only while it alone waits.
    support::write_file(result_file_path({}), "no result text");
    control.set_who_find_result(0);
    EXPECT_EQ(control.check_result(), 23) << "two wait: nobody can tell whose it is";
    EXPECT_EQ(other.check_result(), 23);
    other.stop_sign();
    support::write_file(result_file_path({}), "another text that is none");
    EXPECT_EQ(control.check_result(), 0) << "one waits";
    EXPECT_EQ(other.check_result(), 23);
}

/// Another process that is the user's reader while this object lives, as a reader left open would be.
class RunningReader {
public:
    RunningReader() {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        m_pid = fork();
        if (m_pid == 0) {
            close(ends[1]);
            const auto instance = ReaderInstance::claim_or_hand_over({"/", {}}, {});
            char byte;
            (void)!read(ends[0], &byte, 1);
            _exit(instance ? 0 : 1);
        }
        close(ends[0]);
        m_end = ends[1];
        EXPECT_TRUE(support::wait_until([&] { return running_reader() == m_pid; }));
    }
    ~RunningReader() { end(); }

    void end() {
        if (m_end < 0)
            return;
        close(m_end);
        m_end = -1;
        int status = 0;
        EXPECT_EQ(waitpid(m_pid, &status, 0), m_pid);
        EXPECT_EQ(status, 0);
    }

private:
    pid_t m_pid = -1;
    int m_end = -1;
};

TEST_F(Control, TheResultOfAPageThatWentAwayGoesToNoOtherPage) {
    RunningReader reader;
    const auto gone_while_waiting = [&](const std::string& doc_id) {
        MhqControl gone{config, [](int32_t) {}};
        gone.set_who_find_result(0);
        gone.set_doc_id(doc_id);
        ASSERT_EQ(gone.start_sign(), 0);
    };
    const auto waits_for = [&](const std::string& doc_id) {
        control.set_doc_id(doc_id);
        control.set_who_find_result(0);
        return control.start_sign();
    };
    // The reader still shows the document of a page that was closed; another page may not wait for its result.
    gone_while_waiting("D1");
    EXPECT_EQ(waits_for("D1"), mhq_code::kLaunchDocIdEmpty);
    EXPECT_EQ(control.setParameter(base64_encode(R"({"DocID":"D1","GetResult":"0"})")), mhq_code::kParametersRefused);
    ASSERT_EQ(waits_for("D2"), 0);
    support::write_file(result_file_path({}), "no result text");
    EXPECT_EQ(control.check_result(), 23) << "it may be the closed page's";

    // Once the reader has left it, the result is nobody's, and the DocID is free again.
    reader_leaves(signed_result("D1"));
    EXPECT_EQ(control.check_result(), 23);
    ASSERT_EQ(waits_for("D1"), 0);
    finds_nothing_by_any_method(control, "D1");
    EXPECT_TRUE(platform::file_exists(result_file_path({})));

    // And once no reader runs, none can come for a page that went away.
    gone_while_waiting("D3");
    EXPECT_EQ(waits_for("D3"), mhq_code::kLaunchDocIdEmpty);
    reader.end();
    EXPECT_EQ(waits_for("D3"), 0);
}

TEST_F(Control, ResultsOfAnotherVersionGiveNothingButTheStoredText) {
    SignResult old = signed_result("D1");
    old.Version = "1.0.0.0";
    control.set_doc_id("D1");
    control.set_who_find_result(0);
    ASSERT_EQ(control.start_sign(), 0);
    reader_leaves(old);
    control.set_who_find_result(0);
    control.need_sign_image(1);
    EXPECT_EQ(control.getSignResult2(), "");

    control.set_doc_id("D1");
    control.set_who_find_result(0);
    ASSERT_EQ(control.start_sign(), 0);
    reader_leaves(old);
    control.set_who_find_result(0);
    const std::string stored = control.getSignResult2();
    EXPECT_EQ(json::read(as_text(base64_decode(stored))).value()["Version"], "1.0.0.0");
}

TEST_F(Control, AfterTheReaderOnlyASignedReadableFileGoesToTheServer) {
    control.set_doc_id("D1");
    control.need_client_sign(0);
    control.sign_pdf_on_server("T1");
    ASSERT_EQ(control.start_sign(), 0);
    reader_leaves(signed_result("D1"));
    control.set_who_find_result(0);
    control.need_client_sign(0);
    control.sign_pdf_on_server("T1");
    // The signed file is gone, so nothing is sent.
    const auto answer = json::read(as_text(base64_decode(control.getSignResult()))).value();
    EXPECT_EQ(answer["Result"], "234946565");
    EXPECT_EQ(answer["Reason"], "pdf path is null");

    SignResult unsigned_result;
    unsigned_result.DocID = "D1";
    control.set_doc_id("D1");
    control.set_who_find_result(0);
    control.need_client_sign(0);
    control.sign_pdf_on_server("T1");
    ASSERT_EQ(control.start_sign(), 0);
    reader_leaves(unsigned_result);
    control.set_who_find_result(0);
    control.need_client_sign(0);
    control.sign_pdf_on_server("T1");
    const auto short_form = json::read(as_text(base64_decode(control.getSignResult()))).value();
    EXPECT_EQ(short_form["Result"], "-1");
    EXPECT_EQ(short_form["Reason"], "User not sign");
}

TEST_F(Control, SigningOnTheServerAnswersAPageThatLooksItselfWithThatSubmission) {
    const platform::Path pdf = support::write_file("server/contract.pdf", "%PDF-1.4 content");
    control.set_doc_id("S1");
    control.need_client_sign(0);
    control.sign_pdf_on_server("T1");
    ASSERT_EQ(control.set_input_pdf(base64_encode(pdf.native()), 1), 0);
    ASSERT_EQ(control.start_sign(), 0);
    EXPECT_THAT(events, ElementsAre(0));
    // No server listens here, so the submission failed; what matters is that its answer comes back.
    const auto answer = json::read(as_text(base64_decode(control.getSignResult())));
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["DocID"], "S1");
    EXPECT_NE((*answer)["Result"], "0");
    EXPECT_NE((*answer)["Result"], "-101");
}

TEST(Base64Methods, EncodeTheBytesAsTheyCome) {
    const std::string gbk = platform::to_gbk("签名");
    EXPECT_EQ(MhqControl::Base64Encode(gbk, "GBK"), "x6nD+w==");
    EXPECT_EQ(MhqControl::Base64Encode("abc1", "UTF"), MhqControl::Base64Encode("abc1", "GBK"));
    EXPECT_EQ(MhqControl::Base64Encode("签名", "UTF"), "x6nD+w==");
    EXPECT_EQ(MhqControl::Base64Encode(gbk, "UTF"), "") << "GBK is no UTF-8";
    EXPECT_EQ(MhqControl::Base64Encode("abc", "utf"), "not protect data type");
    EXPECT_EQ(MhqControl::Base64Encode("", "GBK"), "");
    EXPECT_EQ(MhqControl::Base64Decode("QQ"), "");
    EXPECT_EQ(MhqControl::Base64Decode("QQ=="), "A");
    EXPECT_EQ(MhqControl::Base64Decode(base64_encode(std::string_view("ab\0cd", 5))), "ab");
}

TEST(ResultReading, TakesWhatItCanAndStopsAtTheFirstBadElement) {
    const auto read = [](const std::string& json, uint32_t expected) {
        SignResult result;
        result.Version = "start";
        EXPECT_EQ(parse_sign_result(result, json), expected) << json;
        return result;
    };
    EXPECT_EQ(read("", 0x0F010001).Version, "start");
    EXPECT_EQ(read("{}", 0x10010006).Version, "start");
    EXPECT_EQ(read(R"({"Version":null})", 0x10010006).Version, "start");
    EXPECT_EQ(read(R"({"Version":"1.0.0.0"})", 0).Version, "1.0.0.0");
    EXPECT_EQ(read(R"({"Version":"2.0.0.0","DocID":5})", 0x10010004).Version, "2.0.0.0");
    EXPECT_EQ(read("[1]", 0x10010006).Version, "start");
    read("not json", 0x10010002);

    const SignResult three = read(
        R"({"Version":"2.0.0.0","SigResult":[{"SigIndex":1},{"SigIndex":"2"},{"SigIndex":3}],
            "ExpDocImage":[{"Width":5}]})",
        0);
    EXPECT_EQ(three.SigResult.size(), 1u);
    EXPECT_TRUE(three.ExpDocImage.empty()) << "not read after a failed signature";
    EXPECT_TRUE(read(R"({"Version":"2.0.0.0","SigResult":[{"Media":[{}]}]})", 0).SigResult.empty());

    const SignResult lenient = read(
        R"({"Version":"2.0.0.0","SigResult":[null,{"SignImage":"","SignType":"token","Result":"3"}],
            "ExpDocImage":[{"Width":9},{"Width":"wide"},{"Width":1}]})",
        0);
    ASSERT_EQ(lenient.SigResult.size(), 2u);
    EXPECT_EQ(lenient.SigResult[0].Reason, "User not sign!");
    EXPECT_TRUE(lenient.SigResult[1].SignImage.empty());
    EXPECT_EQ(lenient.SigResult[1].SignType.Token, "");
    EXPECT_EQ(lenient.ExpDocImage.size(), 1u);
    EXPECT_EQ(lenient.ExpDocImage[0].Width, 9);

    const auto simple = json::read(make_simple_result(lenient)).value();
    EXPECT_EQ(simple["Result"], "3");
    EXPECT_EQ(simple["Reason"], "User not sign!");
}

TEST(ResultReading, SignImagesComeOutDeciphered) {
    const Bytes image = to_bytes("GIF89a...");
    const std::string json = R"({"Version":"2.0.0.0","SigResult":[{"Result":"0","SignImage":")" +
                             base64_encode(encipher_sign_image(image)) + R"("},{"SignImage":")" +
                             base64_encode(Bytes(16)) + R"("}]})";
    SignResult result;
    ASSERT_EQ(parse_sign_result(result, json), 0u);
    ASSERT_EQ(result.SigResult.size(), 2u);
    EXPECT_EQ(result.SigResult[0].SignImage, image);
    EXPECT_TRUE(result.SigResult[1].SignImage.empty()) << "too short to be enciphered";
}

}  // namespace
