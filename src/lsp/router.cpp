/*
 * Keeps one handler per method name across both tables: registering a name as a request drops any
 * notification of that name, and the reverse. order_ keeps each name at its first registration,
 * even when it is registered again.
 */
#include "lsp/router.h"

#include <algorithm>

namespace vorlane::lsp {

void Router::on_request(std::string method, RequestHandler handler, WorkKind work) {
    // A linear search over the names, so a method that is registered again keeps its first place.
    if (std::find(order_.begin(), order_.end(), method) == order_.end()) order_.push_back(method);
    notifications_.erase(method);
    requests_.insert_or_assign(std::move(method), RequestRoute{std::move(handler), work});
}

void Router::on_notification(std::string method, NotificationHandler handler) {
    if (std::find(order_.begin(), order_.end(), method) == order_.end()) order_.push_back(method);
    requests_.erase(method);
    notifications_.insert_or_assign(std::move(method), std::move(handler));
}

// std::less<> lets a string_view find the entry without building a string. The result is null when
// the name is unknown or belongs to a notification.
const RequestRoute* Router::find_request(std::string_view method) const {
    auto it = requests_.find(method);
    return it == requests_.end() ? nullptr : &it->second;
}

const NotificationHandler* Router::find_notification(std::string_view method) const {
    auto it = notifications_.find(method);
    return it == notifications_.end() ? nullptr : &it->second;
}

}  // namespace vorlane::lsp
