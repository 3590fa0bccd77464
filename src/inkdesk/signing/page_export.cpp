#include "signing/page_export.h"

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/log.h"
#include "common/profiler.h"
#include "pdfengine/pdf_engine.h"
#include "tiff_writer.h"
#include "ui/image.h"

namespace {

enum ImageType { kJpeg = 1, kTiff = 2 };

constexpr int kDotsPerInch = 96;
constexpr int kJpegQuality = 90;

/// The folder and the start of the files' names; empty when there is none.
std::string image_base_name(const OutputPlace& place, const AppConfig& config, const platform::Path& document) {
    const platform::Path folder = !place.Path.empty()         ? platform::Path(place.Path)
                                  : !config.CachePath.empty() ? platform::Path(config.CachePath)
                                                              : get_app_data_folder();
    if (folder.empty()) {
        QZ_LOG(kError) << "output pdfimage null";
        return {};
    }
    const platform::Path name = place.BaseName.empty() ? document.stem() : platform::Path(place.BaseName);
    if (name.empty()) {
        QZ_LOG(kError) << (document.empty() ? "cannot get orginal pdf file name" : "cannot split orignal pdf name");
        return {};
    }
    QZ_LOG(kInfo) << "output pdfimage name = " << folder / name;
    return folder / name;
}

class PageExport {
public:
    /// With an empty base the records hold the pictures themselves, and no file is left.
    PageExport(PDFEngine& engine, const ShownPages& pages, std::string base, std::vector<DocImage>& records)
        : m_engine(engine), m_pages(pages), m_base(std::move(base)), m_records(records) {}

    void export_page_jpg(int page) {
        const QImage image = render_export_page(page);
        const Bytes jpeg = ui::encode_image(image, ui::ImageFormat::kJpeg, kJpegQuality);
        if (!jpeg.empty())
            store(jpeg, "_page" + std::to_string(page) + ".jpg", kJpeg, image.size(), 1);
        else if (!image.isNull())
            QZ_LOG(kError) << "Encode HBITMAP to gif failed";
    }

    void export_pages_tiff() {
        TiffWriter tiff(kDotsPerInch);
        if (!tiff.is_open()) {
            QZ_LOG(kError) << "cannot open tiff file " << m_base << ".tiff"
                           << "to write";
            return;
        }
        QSize size;
        int count = 0;
        for (int page = 1; page <= m_engine.page_count(); ++page) {
            const QImage image = render_export_page(page);
            if (image.isNull())
                continue;
            if (!tiff.add_page(image)) {
                QZ_LOG(kError) << "encode tiff file failed!";
                return;
            }
            QZ_LOG(kInfo) << "encode tiff file success";
            size = image.size();
            ++count;
        }
        if (const Bytes file = tiff.finish(); count > 0 && !file.empty())
            store(file, ".tiff", kTiff, size, count);
    }

private:
    QImage render_export_page(int page) {
        QImage image = m_engine.render_page(page, m_pages.width(page), m_pages.view_rotation);
        if (image.isNull())
            QZ_LOG(kError) << "Page " << page << " has no cache";
        image.setDotsPerMeterX(qRound(kDotsPerInch / 0.0254));
        image.setDotsPerMeterY(image.dotsPerMeterX());
        return image;
    }

    void store(ByteView file, const std::string& suffix, ImageType type, QSize size, int page_count) {
        const bool as_file = !m_base.empty();
        const std::string name = m_base + suffix;
        if (as_file && !platform::replace_file(name, file)) {
            QZ_LOG(kError) << "cannot write page image " << name;
            return;
        }
        const std::string content = base64_encode(as_file ? ByteView(name) : file);
        m_records.push_back({type, as_file, content, static_cast<int>(content.size()), size.width(), size.height(),
                             kDotsPerInch, kDotsPerInch, TiffWriter::kBitsPerPixel, page_count});
    }

    PDFEngine& m_engine;
    const ShownPages& m_pages;
    std::string m_base;
    std::vector<DocImage>& m_records;
};

}  // namespace

void ExportPageToImage(const platform::Path& signed_file, const platform::Path& document, const ShownPages& pages,
                       const AppConfig& config, SignRequest& request) {
    const QZProfiler profiler("VViewPdfCtx::ExportPageToImage");
    const int type = request.param.GetPDFImage;
    if (type != kJpeg && type != kTiff) {
        QZ_LOG(kInfo) << "not set getpdfimage";
        return;
    }
    request.result.ExpDocImage.clear();
    QZ_LOG(kInfo) << "clear already exported pdf image";

    PDFEngine engine;
    if (!engine.open(signed_file))
        QZ_LOG(kError) << "For auto close and need export pdf image, open signed pdf failed";
    if (engine.page_count() <= 0) {
        QZ_LOG(kError) << "ExportPageAsGIF:get page count failed";
        return;
    }

    std::string base;
    if (config.PDFImageName && config.PDFImageMax >= engine.page_count()) {
        base = image_base_name(request.param.OutFilePath, config, document);
        QZ_LOG(kInfo) << "output pdf image name = " << base;
    } else {
        QZ_LOG(kInfo) << "output pdf image content";
    }

    PageExport pictures(engine, pages, base, request.result.ExpDocImage);
    if (type == kTiff) {
        pictures.export_pages_tiff();
        return;
    }
    for (int page = 1; page <= engine.page_count(); ++page)
        pictures.export_page_jpg(page);
}
