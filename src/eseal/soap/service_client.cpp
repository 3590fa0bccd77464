/*
 * Carries out the service's operations as single request and reply exchanges. The constructor
 * settles on an endpoint, and each operation then names its parameters and passes them to one
 * shared method, which builds the envelope, posts it and parses the reply. An absent endpoint, a
 * failed post and an unusable reply all come out as the same empty result.
 */
#include "service_client.h"

namespace KptrWebServiceService {

CKptrWebServiceServiceT::CKptrWebServiceServiceT(std::string_view url, eseal::Settings settings)
    : m_settings(std::move(settings)), m_endpoint(Endpoint::parse(url)) {
    // The default replaces only a URL that does not parse; a well-formed one whose server is
    // silent is not retried elsewhere. It is read from the member because the parameter has been
    // moved from. If the default does not parse either, the endpoint stays empty and every call
    // gives nothing.
    if (!m_endpoint)
        m_endpoint = Endpoint::parse(m_settings.default_endpoint);
}

std::optional<ReturnValue> CKptrWebServiceServiceT::call(std::string_view operation,
                                                         const std::vector<Parameter>& parameters) const {
    if (!m_endpoint)
        return std::nullopt;
    const auto reply = m_endpoint->post(request_envelope(m_settings.service_namespace, operation, parameters),
                                        std::chrono::seconds(m_settings.service_timeout_seconds));
    return reply ? parse_reply(*reply, operation) : std::nullopt;
}

Text CKptrWebServiceServiceT::call_for_text(std::string_view operation,
                                            const std::vector<Parameter>& parameters) const {
    // A value without text still gives a present, empty string, so callers can tell it from a call
    // that failed.
    const auto value = call(operation, parameters);
    return value ? Text(value->text) : std::nullopt;
}

Text CKptrWebServiceServiceT::HelloWorld(const Text& name) const {
    return call_for_text("HelloWorld", {{"name", name}});
}

Text CKptrWebServiceServiceT::CertValidity(const Text& cert_container_name) const {
    return call_for_text("CertValidity", {{"cert_container_name", cert_container_name}});
}

Text CKptrWebServiceServiceT::CertUpdate(const Text& eseal_id, const Text& cert_container_name, const Text& cert_cert,
                                         const Text& cert_sign) const {
    return call_for_text("CertUpdate", {{"eseal_id", eseal_id},
                                        {"cert_container_name", cert_container_name},
                                        {"cert_cert", cert_cert},
                                        {"cert_sign", cert_sign}});
}

Text CKptrWebServiceServiceT::EsealLog(const Text& eseal_id, const Text& operate_time,
                                       const Text& operate_describe) const {
    return call_for_text(
        "EsealLog", {{"eseal_id", eseal_id}, {"operate_time", operate_time}, {"operate_describe", operate_describe}});
}

std::optional<EsealState> CKptrWebServiceServiceT::EsealValidity(const Text& eseal_id, const Text& cert_container_name,
                                                                 const Text& oper_type) const {
    // Not const, because the lookups below use operator[], which may insert.
    auto value = call("EsealValidity",
                      {{"eseal_id", eseal_id}, {"cert_container_name", cert_container_name}, {"oper_type", oper_type}});
    // A nil field is left out of the map when the reply is parsed, so this refuses a nil state as
    // well as a missing one. The two times may be absent: operator[] then supplies an empty
    // string.
    if (!value || !value->fields.contains("state"))
        return std::nullopt;
    return EsealState{value->fields["state"], value->fields["stateTime"], value->fields["time"]};
}

}  // namespace KptrWebServiceService
