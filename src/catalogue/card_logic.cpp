/*
 * Works out articles, prices without tax and picture links as plain functions, and decodes JPEG
 * files into RGB memory. FreeArticle steps through NextArticleCandidate until the caller's lookup
 * no longer knows the article. PictureLink makes the link to store, and PicturePath turns such a
 * link back into a file path. DecodeJpeg reads a whole file first and gets libjpeg's errors back
 * by a jump into itself.
 */
#include "catalogue/card_logic.h"

#include "platform/user_file.h"

#include "store/publication_sets.h"
#include "values/numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace tomarel::catalogue {

QString NewArticleCandidate(const QString& ownerInn, const QDateTime& now)
{
    const QString t = ownerInn.right(4);
    const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0));
    const qint64 days = epoch.date().daysTo(now.date());
    const double fraction = now.time().msecsSinceStartOfDay() / 86'400'000.0;
    // Noon on 11 January 2000 gives 500,000 for the half day plus 10 * 432,000, which is
    // 4,820,000.
    const qint64 n = qint64(std::floor(fraction * 1'000'000.0)) + days * 432'000;
    QString s = QString::number(n);
    // Ten digits are needed for mid(4, 6) to find six characters: "0004820000" yields "820000".
    // The leading digits are dropped, so the tail alone does not prove an article new.
    while (s.size() < 10)
        s.prepend(QLatin1Char('0'));
    return t + s.mid(4, 6);
}

QString NextArticleCandidate(const QString& candidate)
{
    bool ok = false;
    // Letters or a value beyond 64 bits fail here, and the unchanged candidate is the sign by
    // which FreeArticle stops.
    const qulonglong n = candidate.toULongLong(&ok);
    if (!ok)
        return candidate;
    // Leading zeros stay: the article keeps its width.
    QString next = QString::number(n + 1);
    // "0099" becomes "0100", while "9999" grows to "10000".
    while (next.size() < candidate.size())
        next.prepend(QLatin1Char('0'));
    return next;
}

// A candidate that cannot be counted up is returned even though `exists` knows it.
QString FreeArticle(QString candidate, const std::function<bool(const QString&)>& exists)
{
    while (exists(candidate)) {
        const QString next = NextArticleCandidate(candidate);
        if (next == candidate)
            break; // no number: nothing to count up
        candidate = next;
    }
    return candidate;
}

std::optional<double> CostFromPriceWithTax(const QString& text, double tax)
{
    double price = -1;
    if (!values::ParseLocalFloat(text, price))
        price = -1;
    // Text that did not parse arrives here as -1; a tax of -100 or less would make the divisor
    // zero or negative.
    if (price < 0 || tax <= -100)
        return std::nullopt;
    // The price already includes the tax, so 122 at 22 percent gives 12200 / 122 = 100.
    return store::roundHalfEven(price * 100.0 / (tax + 100.0), 2);
}

QString PictureLink(const QString& chosenPath, const QString& folder, bool relative)
{
    if (!relative)
        return chosenPath;
    // On Windows a file on another drive has no relative path and comes back absolute, which the
    // test below catches.
    const QString rel = QDir(folder).relativeFilePath(QFileInfo(chosenPath).absoluteFilePath());
    // Outside the folder a relative path would climb out of it: keep the path.
    if (rel.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(rel))
        return chosenPath;
    return rel;
}

QString PicturePath(const QString& link, const QString& folder, bool relative)
{
    QString path = link;
    // Done before the absolute test, so links with Windows separators work on other platforms too.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!relative || QDir::isAbsolutePath(path))
        return path;
    return QDir(folder).filePath(path);
}

namespace {

// `mgr` must stay the first member: the handlers get its address from cinfo->err and cast it back
// to JpegError.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool warned = false;
};

void jpegFail(j_common_ptr cinfo)
{
    // libjpeg does not allow error_exit to return, so control jumps to the setjmp in DecodeJpeg.
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// A warning (a truncated file, corrupt data) makes the picture unusable too.
void jpegMessage(j_common_ptr cinfo, int level)
{
    // Negative levels are warnings; the others are trace messages and are dropped.
    if (level < 0)
        reinterpret_cast<JpegError*>(cinfo->err)->warned = true;
}

} // namespace

std::optional<Picture> DecodeJpeg(const QString& path)
{
    QFile file;
    const int fd = platform::OpenRegularFile(path);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (data.size() < 4)
        return std::nullopt;
    Picture picture;
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegMessage;
    // Zero on the first pass, 1 after jpegFail. Objects with destructors must stay declared above
    // this point, as a longjmp past a destructor is undefined behaviour.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()), (unsigned long)data.size());
    // The size is checked before any pixel memory is allocated, in 64 bits because 65535 * 65535
    // does not fit an int.
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK
        || qint64(cinfo.image_width) * qint64(cinfo.image_height) > kMaxPicturePixels) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    // Takes effect only between reading the header and starting; the buffer below relies on three
    // bytes a pixel.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    picture.width = int(cinfo.output_width);
    picture.height = int(cinfo.output_height);
    const qsizetype stride = qsizetype(picture.width) * 3;
    picture.rgb.resize(stride * picture.height);
    while (cinfo.output_scanline < cinfo.output_height && !err.warned) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.rgb.data() + stride * cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // Finishing before all rows are read is an error in libjpeg, so a stopped picture goes
    // straight to destroy. Finishing can itself warn, hence the second test below.
    if (!err.warned)
        jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (err.warned)
        return std::nullopt;
    return picture;
}

} // namespace tomarel::catalogue
