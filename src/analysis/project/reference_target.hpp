// The definition that one call or import reaches in project resolution.
#pragma once

#include "analysis/project/project_index.hpp"
#include "python/reference.hpp"

namespace velquorin {

struct ReferenceTarget {
  // The class or function reached; kind none when nothing in the project binds a plain call's
  // name, opaque when the name is bound to something else.
  Entity reached;
  // For an attribute call: what the receiver stands for (a module, class, function or instance),
  // when the code shows it. For a plain call of an instance: that instance.
  Entity receiver;
};

// What `reference` (an import, a call or an attribute call of `file`) stands for in `index`.
ReferenceTarget reference_target(ProjectIndex& index, const ProjectFile& file,
                                 const Reference& reference);

}  // namespace velquorin
