/*
 * Grows a ReferenceIndex by whole shared chunks or by single references, keeping size_ equal to
 * the count of references it holds.
 */
#include "python/reference.hpp"

namespace velquorin {

void ReferenceIndex::append(Chunk chunk) {
  if (!chunk) return;
  size_ += chunk->size();
  chunks_.push_back(std::move(chunk));
  // A later push_back then opens a fresh chunk after this one, so references stay in processing
  // order.
  tail_.reset();
}

void ReferenceIndex::append(std::vector<Reference> references) {
  append(std::make_shared<const std::vector<Reference>>(std::move(references)));
}

void ReferenceIndex::push_back(Reference reference) {
  if (!tail_) {
    tail_ = std::make_shared<std::vector<Reference>>();
    chunks_.push_back(tail_);
  }
  tail_->push_back(std::move(reference));
  ++size_;
}

}  // namespace velquorin
