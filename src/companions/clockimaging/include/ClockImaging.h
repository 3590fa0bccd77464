#pragma once

/// Makes the picture that is stamped into the PDF: the signature, with or without the signing time, with white as its
/// transparent colour. All objects in a process share one state, so calls must not overlap.
///
/// Call `init_appconfig_param` and `set_threshold_num` once. For each picture call `set_target_size` and
/// `set_src_image`, and then either `set_time_data` and `get_time_image`, or `resample_image`.
class __attribute__((visibility("default"))) CClockImagingApp {
public:
    enum Format { kBmp = 1, kGif = 2, kJpeg = 3, kPng = 4 };

    static constexpr long kBadTargetSize = 101;
    static constexpr long kNoSourceImage = 102;
    static constexpr long kBadTimePosition = 103;
    static constexpr long kImageFailed = 104;  ///< the source does not decode, or the result does not encode or fit
    static constexpr long kNoTime = 105;

    /// Every `out` buffer must hold this many bytes.
    static constexpr int kOutputCapacity = 1 << 20;

    /// Takes the section [TimeImage] of the settings, and corrects what is out of range.
    void init_appconfig_param();
    /// Pixels whose red, green and blue are all above the threshold become white.
    void set_threshold_num(int n);

    long set_target_size(int w, int h);
    /// Keeps a copy. The format is told from the content, whatever `format` says.
    long set_src_image(const char* data, int len, int format);
    /// The time as "yyyyMMddHHmm", with anything after it.
    long set_time_data(const char* time, int len);

    /// The signature with the time. With `fit` it is first fitted into its share of the target size.
    long get_time_image(char* out, int& len, int format, bool fit);
    /// The signature alone, fitted into the target size.
    long resample_image(char* out, int& len, int format);
    /// Does nothing.
    long engrave_image(char* out, int& len, int format);

    /// The size of the last picture; 0 by 0 when there is none.
    void get_image_size(int& w, int& h);
};
