/*
 * Rebuilds reply links from message data and cuts a kludge's text out of a kludge run. Links are
 * made in two stages: a parent index is chosen for each message, by MSGID or by folded subject,
 * then the parents are turned into message numbers with siblings chained in list order. The index
 * n, one past the last message, stands for "no parent".
 */
#include "msgbase/reply_threads.h"

#include <map>

namespace msgbase {

namespace {

char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "Re:", "Re^2:" or "Re[2]:" at at, with the blanks after it; 0 when none.
size_t ReplyPrefix(const std::string& s, size_t at) {
  // In "Re^2: x" the scan takes the letters, the mark, the digit, the colon and the blank, and
  // answers 6.
  if (at + 3 > s.size() || FoldCase(s[at]) != 'R' || FoldCase(s[at + 1]) != 'E') return 0;
  size_t i = at + 2;
  if (i < s.size() && (s[i] == '^' || s[i] == '[')) {
    const bool bracket = s[i] == '[';
    ++i;
    const size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits) return 0;
    if (bracket) {
      if (i >= s.size() || s[i] != ']') return 0;
      ++i;
    }
  }
  if (i >= s.size() || s[i] != ':') return 0;
  ++i;
  while (i < s.size() && s[i] == ' ') ++i;
  return i - at;
}

// The subject without its reply prefixes, letter case folded; is_reply
// tells whether it had one.
std::string BaseSubject(const std::string& subject, bool& is_reply) {
  size_t at = 0;
  while (at < subject.size() && subject[at] == ' ') ++at;
  is_reply = false;
  for (size_t n = ReplyPrefix(subject, at); n > 0; n = ReplyPrefix(subject, at)) {
    at += n;
    is_reply = true;
  }
  std::string base;
  for (size_t i = at; i < subject.size(); ++i) base += FoldCase(subject[i]);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return base;
}

}  // namespace

std::vector<ThreadLinks> BuildReplyThreads(const std::vector<ThreadMessage>& messages,
                                           size_t max_replies) {
  const size_t n = messages.size();
  std::map<std::string, size_t> by_msgid;
  std::map<std::string, size_t> by_subject;  // base subject -> oldest message
  std::vector<size_t> parent(n, n);
  // MSGIDs are all indexed before a parent is chosen, so a REPLY can name a later message; emplace
  // keeps the first of duplicates.
  for (size_t i = 0; i < n; ++i) {
    if (!messages[i].msgid.empty()) by_msgid.emplace(messages[i].msgid, i);
  }
  for (size_t i = 0; i < n; ++i) {
    const ThreadMessage& m = messages[i];
    bool is_reply = false;
    const std::string base = BaseSubject(m.subject, is_reply);
    by_subject.emplace(base, i);
    size_t p = n;
    if (m.has_reply) {
      const auto found = by_msgid.find(m.reply);
      if (found != by_msgid.end()) p = found->second;
    } else if (is_reply) {
      // The message was just entered itself, so at() finds an entry. Where the original is gone,
      // the first "Re:" message becomes the parent of later ones.
      const size_t oldest = by_subject.at(base);
      if (oldest < i) p = oldest;
    }
    // No loop: the new parent must not lead back to i.
    for (size_t up = p, steps = 0; up != n && steps <= n; up = parent[up], ++steps) {
      // If messages 0 and 1 reply to each other, 0 keeps its link; at i = 1 the walk goes from 0
      // to 1 and the second link is dropped.
      if (up == i) {
        p = n;
        break;
      }
    }
    parent[i] = p;
  }
  std::vector<ThreadLinks> links(n);
  std::vector<size_t> last_child(n, n);
  for (size_t i = 0; i < n; ++i) {
    const size_t p = parent[i];
    if (p == n) continue;
    links[i].reply_to = messages[p].number;
    // Zero means "not set yet", so message numbers must be nonzero.
    if (links[p].first_reply == 0) links[p].first_reply = messages[i].number;
    if (last_child[p] != n) links[last_child[p]].next_reply = messages[i].number;
    last_child[p] = i;
    if (links[p].replies.size() < max_replies) links[p].replies.push_back(messages[i].number);
  }
  return links;
}

std::string KludgeValue(const std::string& kludges, const std::string& name, bool& found) {
  found = false;
  const std::string wanted = "\x01" + name;
  const size_t at = kludges.find(wanted);
  if (at == std::string::npos) return "";
  found = true;
  const size_t start = at + wanted.size();
  // The length 3 brings the NUL into the set; without it the string would end before that byte.
  const size_t end = kludges.find_first_of(std::string("\r\x01\0", 3), start);
  return kludges.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace msgbase
