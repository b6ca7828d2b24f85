/*
 * Builds the bytes of a minimal DOCX package in memory with libzip: three constant XML parts plus
 * the document part made from the Markdown body by docx_document_xml. build_docx opens an archive
 * on a growable in-memory buffer source and adds each part through add_part, which sets deflate, a
 * fixed timestamp and a Unix mode. Closing the archive writes it into that buffer, which
 * read_whole then copies out whole. Any libzip failure becomes an export_failure carrying libzip's
 * message, and each exit frees what was opened.
 */
#include "reports/docx_package.h"

#include <zip.h>

#include "reports/docx_document.h"

namespace qinghe {
namespace {

constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

const std::string kContentTypes =
    std::string(kXmlDeclaration) +
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

const std::string kPackageRelationships =
    std::string(kXmlDeclaration) +
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/></Relationships>)";

const std::string kDocumentRelationships =
    std::string(kXmlDeclaration) +
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";

constexpr zip_int32_t kCompressionLevel = 6;
constexpr zip_uint16_t kDosTime = 0x0000;  // 00:00:00
constexpr zip_uint16_t kDosDate = 0x0021;  // 1980-01-01
// For ZIP_OPSYS_UNIX the mode sits in the upper 16 bits of the external attributes: a regular file
// with permissions 0644.
constexpr zip_uint32_t kRegularFile0644 = 0100644u << 16;

struct Part {
  const char* name;
  std::string_view content;
};

// Takes the message from a standalone error struct and releases it. Used where no archive exists
// yet or the error came from a source.
AppError writer_error(zip_error_t* error) {
  AppError result = AppError::export_failure(zip_error_strerror(error));
  zip_error_fini(error);
  return result;
}

AppError writer_error(zip_t* archive) { return AppError::export_failure(zip_strerror(archive)); }

Status add_part(zip_t* archive, const Part& part) {
  // The archive reads the content when it is closed; the caller keeps it alive until then.
  zip_source_t* source = zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
  if (source == nullptr) return writer_error(archive);
  // When zip_file_add fails, the source stays with the caller and is freed here. On success the
  // archive owns it.
  const zip_int64_t index = zip_file_add(archive, part.name, source, 0);
  if (index < 0) {
    zip_source_free(source);
    return writer_error(archive);
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, kCompressionLevel) < 0 ||
      zip_file_set_dostime(archive, entry, kDosTime, kDosDate, 0) < 0 ||
      zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, kRegularFile0644) < 0) {
    return writer_error(archive);
  }
  return {};
}

// The bytes an in-memory source holds after the archive was written into it.
Result<std::string> read_whole(zip_source_t* source) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_open(source) < 0) return writer_error(zip_source_error(source));
  if (zip_source_stat(source, &stat) < 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    AppError error = writer_error(zip_source_error(source));
    zip_source_close(source);
    return error;
  }
  // All stat.size bytes are read in one call. A short read is a failure, not a truncated package.
  std::string bytes(stat.size, '\0');
  const zip_int64_t read = zip_source_read(source, bytes.data(), stat.size);
  zip_source_close(source);
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
    return AppError::export_failure("无法读取生成的 DOCX 数据");
  }
  return bytes;
}

}  // namespace

Result<std::string> build_docx(std::string_view body) {
  const std::string document = docx_document_xml(body);
  const Part parts[] = {{"[Content_Types].xml", kContentTypes},
                        {"_rels/.rels", kPackageRelationships},
                        {"word/document.xml", document},
                        {"word/_rels/document.xml.rels", kDocumentRelationships}};

  zip_error_t error;
  zip_error_init(&error);
  // A zero-length buffer source that grows as the archive is written into it at close.
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (target == nullptr) return writer_error(&error);
  zip_t* archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(target);
    return writer_error(&error);
  }
  zip_error_fini(&error);
  // Keep the target alive past zip_close, which would otherwise free it.
  zip_source_keep(target);

  for (const Part& part : parts) {
    // A failed part discards the archive unwritten. The target, still referenced through
    // zip_source_keep, is freed by hand.
    if (Status added = add_part(archive, part); !added) {
      zip_discard(archive);
      zip_source_free(target);
      return added.error();
    }
  }
  // zip_close reads every part's content now, so document and the constants must still be alive
  // here.
  if (zip_close(archive) < 0) {
    AppError failure = writer_error(archive);
    zip_discard(archive);
    zip_source_free(target);
    return failure;
  }
  Result<std::string> bytes = read_whole(target);
  // Drops the reference taken by zip_source_keep, the last one once the archive has closed.
  zip_source_free(target);
  return bytes;
}

}  // namespace qinghe
