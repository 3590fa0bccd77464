#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/app_config.h"
#include "common/json_param.h"
#include "reader_launch.h"
#include "result_watch.h"

/// The browser control: a page fills the parameters of a signing, has the reader (or the server) sign, and reads
/// the result back. docs/web-bridge.md lists its methods and their numbers.
///
/// Every text crosses the page side as GBK. Each instance keeps its own request and result: a new start ends the
/// watch of the one before and clears what it left.
class MhqControl {
public:
    /// `find_result` raises the event of that name, from any thread.
    MhqControl(const AppConfig& config, std::function<void(int32_t)> find_result);
    ~MhqControl();

    // Parameters, one by one.
    int32_t set_doc_id(const std::string& id);
    int32_t set_signer_name(const std::optional<std::string>& name);
    void need_submit_doc(int32_t submit);
    void need_client_sign(int32_t sign);
    void need_sign_image(int32_t need);
    void set_scroll_range(int32_t range);
    void pop_and_close(int32_t state);
    void set_sig_alpha(int32_t alpha);
    void set_open_pos(int32_t extended_screen);
    void set_pen_attribute(const std::string& color, int32_t width);
    int32_t set_sign_pos(const std::string& json);
    void set_id_card(int32_t type, const std::string& number);
    int32_t set_input_pdf(const std::string& base64, int32_t is_name);
    void set_who_find_result(int32_t control_finds);
    void set_out_pdf_type(int32_t is_name);
    void need_delete_signed_pdf(int32_t state);
    void send_pdf_email(const std::string& address);
    void sync_signed_pdf(int32_t state);
    int32_t sign_pdf_on_server(const std::string& template_id);
    void need_sign_pdf_image(int32_t need);
    int32_t set_timeout(int32_t seconds);
    void set_extend_screen_location(int32_t left, int32_t top);
    int32_t set_sign_dlg_location(int32_t left, int32_t top, int32_t width);
    int32_t set_out_file_path(const std::string& path, const std::string& base_name);
    int32_t set_multi_sign(const std::string& json);
    int32_t set_external_media(const std::string& json);

    // Starting and stopping.
    int32_t setParameter(const std::string& base64);
    int32_t start_sign();
    void stop_sign();

    // Results.
    std::string getSignResult();
    std::string getSignResult2();
    int32_t check_result();
    static std::string Base64Encode(const std::string& data, const std::string& type);
    static std::string Base64Decode(const std::string& base64);

private:
    /// `doc_id_refused`: the caller's number for a DocID that another instance waits for a result of.
    int32_t start_common(const std::string& parameters, int32_t doc_id_refused);
    /// Gives up the running request: its watch ends, and what it left is cleared.
    void end_request();
    void take_outcome(std::optional<std::string> result);
    /// Applies a reset that a watch asked for when it gave up.
    void settle();
    /// Puts the parameters into their untouched state: the signing they asked for has ended, and the copy of a
    /// document that the page sent as content goes with it.
    void reset_parameters();

    /// The text of the server's answer, and its Base64 for the page.
    std::string server_sign(const platform::Path& pdf);
    /// The prologue of both result methods: the decoded result, or the answer when there is nothing to read.
    std::optional<std::string> result_content(std::string& answer);
    std::string answer_with_server(const std::string& short_form, const std::string& signed_pdf, bool signed_ok);
    std::string finish(std::string answer);

    bool asks_client_sign() const;
    bool control_finds() const;
    platform::Path result_file() const;

    const AppConfig& m_config;
    std::function<void(int32_t)> m_find_result;
    JsonParam m_param;
    /// The file into which the document that the page sent as content was written, for as long as the signing of
    /// it may need it; the reader signs it in place.
    platform::ScopedPath m_sent_copy;
    int32_t m_timeout_ms = 0;
    bool m_multi_sign = false;
    /// Set by a start that signs on the server: the answer is already in the result, and no watch runs.
    bool m_direct_server = false;

    std::mutex m_result_mutex;
    std::string m_result;
    std::atomic<bool> m_reset_wanted = false;

    ReaderLaunch m_reader;
    std::unique_ptr<ResultWatch> m_watch;
    /// This instance, as the result file knows it.
    const result_claim::Owner m_owner = result_claim::new_owner();
};
