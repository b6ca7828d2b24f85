// The seven material commands: each body hands its arguments to the
// operation of its own file and writes the reply.

#include "materials/material_commands.h"

#include "materials/material_archive.h"
#include "materials/material_check.h"
#include "materials/material_list.h"
#include "materials/material_presence.h"
#include "materials/material_preview.h"
#include "materials/material_relocate.h"
#include "util/opener.h"
#include "util/text.h"

namespace qinghe::bodies {
namespace {

std::string path_reply(std::string_view path) {
  JsonWriter out;
  out.string(path);
  return out.take();
}

// Opens or reveals the material's copy through the system opener; the reply is its absolute path.
Result<std::string> hand_to_opener(const DatabaseContext& context, std::string_view material_id,
                                   LauncherCommand (*command_for)(std::string_view),
                                   std::string_view failure_template) {
  const Material material = TRY(load_material(context.db(), context.root(), material_id));
  const std::string path = TRY(ensure_material_present(context.db(), context.root(), material));
  if (auto started = spawn_detached(command_for(path)); !started)
    return AppError::internal(format_text(failure_template, {started.error().text}));
  return path_reply(material.absolute_path);
}

}  // namespace

Result<std::string> material_preview(const NoContext&, const PathsArguments& arguments) {
  return material_preview_reply(TRY(preview_materials(arguments.paths)));
}

Result<std::string> material_archive(const DatabaseContext& context,
                                     const InputArguments<MaterialArchiveInput>& arguments) {
  return material_list_reply(TRY(archive_materials(context.db(), context.root(), arguments.input)));
}

Result<std::string> material_list(const DatabaseContext& context, const FilterArguments<MaterialFilter>& arguments) {
  // Each row is written as it is read: the list can hold every material of the workspace.
  JsonWriter out;
  out.begin_array();
  TRY(visit_materials(context.db(), context.root(), arguments.filter,
                      [&](const MaterialView& material) { write_material(out, material); }));
  out.end_array();
  return out.take();
}

Result<std::string> material_check(const DatabaseContext& context, const NoArguments&) {
  return material_list_reply(TRY(check_materials(context.db(), context.root())));
}

Result<std::string> material_relocate(const DatabaseContext& context, const MaterialRelocateArguments& arguments) {
  JsonWriter out;
  write_material(out, TRY(relocate_material(context.db(), context.root(), arguments.material_id, arguments.new_path)));
  return out.take();
}

Result<std::string> material_open(const DatabaseContext& context, const MaterialIdArguments& arguments) {
  return hand_to_opener(context, arguments.material_id, &open_command, "打开文件失败：{}");
}

Result<std::string> material_reveal(const DatabaseContext& context, const MaterialIdArguments& arguments) {
  return hand_to_opener(context, arguments.material_id, &reveal_command, "定位文件失败：{}");
}

}  // namespace qinghe::bodies
