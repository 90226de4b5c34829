/*
 * Finds a backend's catalogue row by a linear scan in catalogue order.
 */
#include "foundation/backend_catalogue.hpp"

namespace zentrix {

const BackendInfo* FindBackendInfo(std::string_view name) {
  for (const BackendInfo& row : BackendCatalogue)
    if (row.name == name) return &row;
  return nullptr;
}

}  // namespace zentrix
