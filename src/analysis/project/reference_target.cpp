// Follows an import, a plain call or an attribute call (through a module, super() or a receiver
// whose class the file shows) to the class or function it stands for.
#include "analysis/project/reference_target.hpp"

namespace velquorin {

namespace {

bool is_definition(const Entity& entity) {
  return entity.kind == Entity::Kind::class_object || entity.kind == Entity::Kind::function;
}

}  // namespace

ReferenceTarget reference_target(ProjectIndex& index, const ProjectFile& file,
                                 const Reference& reference) {
  ReferenceTarget out;
  switch (reference.kind) {
    case ReferenceKind::from_import:
      if (reference.target_module && reference.target_name)
        out.reached = index.binding(
            {reference.target_module->view(), reference.target_name->view(), reference.line});
      break;
    case ReferenceKind::call: {
      const Entity bound = index.name_at(file, reference.line, reference.name);
      if (is_definition(bound)) {
        out.reached = bound;
      } else if (bound.kind != Entity::Kind::none) {
        out.reached.kind = Entity::Kind::opaque;
        // Calling an instance calls its class's __call__.
        if (bound.kind == Entity::Kind::instance) out.receiver = bound;
      }
      break;
    }
    case ReferenceKind::attribute_call: {
      Entity owner;
      // A parameter or local of the function hides an import of the same name, also one that
      // the function itself makes (import a.b binds a, not b).
      const std::string_view receiver = reference.receiver ? reference.receiver->view() : "";
      const bool local = !receiver.empty() &&
                         index.bound_in_function(file, reference.line,
                                                 receiver.substr(0, receiver.find_first_of(".(")));
      if (!reference.unresolved && reference.target_module && !local) {
        if (const ProjectFile* module = index.module(reference.target_module->view()))
          owner = {Entity::Kind::module, module, nullptr};
      } else if (receiver == "super()") {
        const ProjectFile* found_in = nullptr;
        if (const PythonSymbol* cls = index.class_of_self(file, file.scope_at(reference.line))) {
          for (const Entity& base : index.bases(file, *cls)) {
            if (const PythonSymbol* method =
                    index.find_in_class(*base.file, *base.symbol, reference.name, &found_in)) {
              out.reached = {Entity::Kind::function, found_in, method};
              out.receiver = {Entity::Kind::instance, &file, cls};
              break;
            }
          }
        }
      } else if (!receiver.empty()) {
        owner = index.value_expression(file, reference.line, receiver);
      }
      if (owner) {
        const Entity member = index.member(owner, reference.name);
        if (is_definition(member)) out.reached = member;
        out.receiver = owner;
      }
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace velquorin
