#include "evidence_area.h"

#include <QLabel>

#include "common/base64.h"
#include "common/ini_parser.h"
#include "common/log.h"
#include "evidence/cert_oid.h"
#include "handwriting_replay.h"
#include "ui/image.h"

namespace {

constexpr QSize kAreaSize(140, 70);

/// What is wrong with the handwriting's description; empty when it can be replayed.
std::string fault_of(const CertOID::Handwriting& script, const PenPoints& points) {
    using std::to_string;
    const CertOID::PenDevice& device = script.Device;
    if (points.empty())
        return "Script data is Error.";
    if (device.DeviceName.empty())
        return "Device name is empty.";
    if (device.Width < 1 || device.Height < 1)
        return "set device size error w= " + to_string(device.Width) + " h=" + to_string(device.Height);
    if (const int pressure = str_to_int(device.PressMax, 0); pressure < 1)
        return "set press max error= " + to_string(pressure);
    if (const int rate = str_to_int(device.SampleRate, 0); rate < 1)
        return "Sample rate is Error. script_sample_rate = " + to_string(rate);
    if (const int width = str_to_int(script.Width, 0); width < 1)
        return "Pen width is Error. script_pen_width = " + to_string(width);
    if (script.Color.empty())
        return "Pen color is empty.";
    if (script.RefWidth < 1 || script.RefHeight < 1)
        return "ref width & heigth is Error. script_ref_width = " + to_string(script.RefWidth) +
               "script_ref_heigth = " + to_string(script.RefHeight);
    if (const int count = str_to_int(script.Count, 0); count < 1)
        return "Script count is Error. script_count = " + to_string(count);
    return {};
}

QWidget* make_replay(const CertOID::Handwriting& script) {
    const PenPoints points = decode_pen_points(script.Data);
    if (const std::string fault = fault_of(script, points); !fault.empty()) {
        QZ_LOG(kError) << fault;
        return nullptr;
    }
    const InkStyle style =
        ink_style(QColor::fromRgb(static_cast<QRgb>(str_to_int(script.Color, 0, 16))), str_to_int(script.Width, 0),
                  script.Device.Width, str_to_int(script.Device.PressMax, 0));
    return new HandwritingReplay(points, style, str_to_int(script.Device.SampleRate, 0));
}

/// The picture must be of the type that the text names; one that it does not know stands for GIF.
bool has_named_type(const CertOID::Logo& logo, std::string_view file) {
    if (logo.meidatype == "image/jpg" || logo.meidatype == "image/jpeg")
        return file.starts_with("\xFF\xD8");
    if (logo.meidatype == "image/bmp")
        return file.starts_with("BM");
    return file.starts_with(logo.meidatype == "image/png" ? "\x89PNG" : "GIF");
}

QWidget* make_logo(const CertOID::Logo& logo) {
    const Bytes file = base64_decode(logo.image);
    QImage image = has_named_type(logo, as_text(file)) ? ui::decode_image(file) : QImage();
    if (image.width() > kAreaSize.width() || image.height() > kAreaSize.height())
        image = image.scaled(kAreaSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setPixmap(QPixmap::fromImage(image));
    return label;
}

}  // namespace

QWidget* make_evidence_area(const std::string& json) {
    CertOID record;
    QWidget* area = nullptr;
    if (CertOIDParser::parse_cert_oid(record, json))
        area = record.BioFeature.Script.Data.empty() ? nullptr : make_replay(record.BioFeature.Script);
    else if (CertOIDParser::parse_logotype(record, json))
        area = make_logo(record.subjectlogo);
    if (area) {
        area->setObjectName("evidence");
        area->setFixedSize(kAreaSize);
    }
    return area;
}
