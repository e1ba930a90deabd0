/*
 * Merges the boards' changes into rooms held in memory and queues them for the store. sync()
 * answers at once when nothing needs saving; otherwise committed() raises the room's durable
 * revision and answerSaved() builds the reply, so committed() has to run first for the reply to
 * show the new changes. One mutex guards the rooms, the byte total and the stopping flag, and
 * reply() and dropRoom() count on their caller to hold it.
 */
#include "Relay.h"

#include <openssl/rand.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

namespace relay {
namespace {

constexpr int64_t kPeerMs = 30000;
constexpr int64_t kUsedSaveMs = 3600 * 1000;

size_t entryBytes(const std::string &k, const std::string &v) { return k.size() + v.size(); }

}  // namespace

// Eight random bytes become 16 hex digits. A room created again under an old name gets a new
// epoch, which tells its revisions from those of the room before.
std::string newEpoch() {
  unsigned char b[8];
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random source for an epoch");
  static const char *hex = "0123456789abcdef";
  std::string out;
  for (auto c : b) out += hex[c >> 4], out += hex[c & 15];
  return out;
}

Relay::Relay(const Config &config, Store &store) : config_(config), store_(store) {}

void Relay::load() {
  std::lock_guard lock(mutex_);
  for (auto &[name, stored] : store_.load()) {
    auto &room = rooms_[name];
    room.epoch = stored.epoch;
    room.used = room.usedSaved = stored.used;
    for (auto &[k, sv] : stored.values) {
      auto [it, _] = room.values.emplace(k, Value{std::move(sv.v), sv.at, sv.rev});
      // The pointer leads to the map's own key, which an unordered_map does not move when it
      // grows; it holds until that entry is erased.
      room.byRev[sv.rev] = &it->first;
      room.rev = std::max(room.rev, sv.rev);
      room.bytes += entryBytes(k, it->second.v);
    }
    // All that was loaded is already saved, so replies may show it.
    room.durable = room.rev;
    bytes_ += room.bytes;
  }
}

void Relay::committed(const std::vector<Write> &writes) {
  std::lock_guard lock(mutex_);
  for (const auto &w : writes) {
    if (w.kind != Write::Value) continue;
    auto it = rooms_.find(w.room);
    // A room dropped and created again while the write was queued has another epoch and counts its
    // revisions afresh, so the old write must not raise its durable.
    if (it != rooms_.end() && it->second.epoch == w.epoch) it->second.durable = std::max(it->second.durable, w.rev);
  }
}

void Relay::stopWrites() {
  std::lock_guard lock(mutex_);
  // sync() reads the flag under the same mutex, so no new value can be queued after this.
  stopping_ = true;
  // When each room was last used outlives the stop, so pruning after a restart is fair.
  std::vector<Write> writes;
  for (auto &[name, room] : rooms_)
    if (room.used != room.usedSaved) writes.push_back({Write::Used, name, {}, {}, {}, 0, 0, room.used});
  if (!writes.empty()) store_.enqueue(std::move(writes));
}

size_t Relay::rooms() {
  std::lock_guard lock(mutex_);
  return rooms_.size();
}

size_t Relay::storedBytes() {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void Relay::dropRoom(std::unordered_map<std::string, Room>::iterator it) {
  bytes_ -= it->second.bytes;
  rooms_.erase(it);
}

void Relay::prune(int64_t nowMs) {
  std::vector<Write> writes;
  {
    std::lock_guard lock(mutex_);
    for (auto it = rooms_.begin(); it != rooms_.end();) {
      auto &room = it->second;
      bool idle = nowMs - room.used > config_.pruneMs;
      std::erase_if(room.peers, [&](const auto &p) { return nowMs - p.second.last > kPeerMs; });
      if (idle && room.peers.empty()) {
        writes.push_back({Write::Drop, it->first, {}, {}, {}});
        // The iterator steps on first, because erasing the room invalidates the one pointing at
        // it.
        auto gone = it++;
        dropRoom(gone);
      } else {
        ++it;
      }
    }
    // Queued with the mutex still held, so the Drop goes in ahead of any writes from a sync() that
    // creates the same room again.
    if (!writes.empty()) store_.enqueue(std::move(writes));
  }
}

std::optional<Answer> Relay::sync(const SyncRequest &req, int64_t nowMs, std::function<void(bool)> saved) {
  std::lock_guard lock(mutex_);
  bool writes = std::any_of(req.ops.begin(), req.ops.end(), [](const SyncOp &op) { return !op.v.empty(); });
  if (writes && store_.backlog(Store::Clock::now()).count() > config_.shedMs)
    return Answer{429, "busy: the relay is saving what it has; try again"};
  if (writes && stopping_) return Answer{503, "the relay is stopping"};

  auto it = rooms_.find(req.room);
  bool creating = it == rooms_.end();
  if (creating && rooms_.size() >= config_.maxRooms)
    return Answer{507, "the relay holds as many rooms as it may (" + std::to_string(config_.maxRooms) + ")"};
  if (creating && stopping_) return Answer{503, "the relay is stopping"};
  // An empty room stands in for one not yet made, so a refused request leaves no room behind.
  static const Room none;
  const Room &current = creating ? none : it->second;

  // The whole request is worked out before anything of it is kept.
  struct Planned {
    const SyncOp *op;
    int64_t at;
    bool same;  // repeats the held value: only its moment moves
  };
  std::vector<Planned> plan;
  std::unordered_map<std::string_view, size_t> planned;  // name -> index in plan
  size_t newNames = 0;
  int64_t delta = 0;
  for (const auto &op : req.ops) {
    if (op.v.empty()) continue;  // the board could not seal it
    // The age is taken off the relay's own time, so the boards' clocks need not agree: at 10000,
    // an age of 300 gives 9700.
    int64_t at = nowMs - op.age;
    const std::string *heldV = nullptr;
    int64_t heldAt = 0;
    // An earlier op in this request counts as the held value. A seed only fills a name that has
    // none; otherwise an op older than the held moment is dropped.
    auto p = planned.find(op.k);
    if (p != planned.end()) heldV = &plan[p->second].op->v, heldAt = plan[p->second].at;
    else if (auto h = current.values.find(op.k); h != current.values.end()) heldV = &h->second.v, heldAt = h->second.at;
    // Ties go to the later arrival.
    if (heldV && (op.seed || heldAt > at)) continue;
    bool same = heldV && *heldV == op.v;
    if (!heldV) {
      delta += static_cast<int64_t>(entryBytes(op.k, op.v));
      ++newNames;
    } else {
      // Measured against the planned value if there is one, so repeats add up: a new two-letter
      // name with 10 bytes and then 4 gives 12 - 6 = 6.
      delta += static_cast<int64_t>(op.v.size()) - static_cast<int64_t>(heldV->size());
    }
    if (p != planned.end()) {
      // A name twice in one request: the later change stands in for the earlier.
      same = same && plan[p->second].same;
      // Only the moment moves if both ops repeat the held value; a change followed by its own
      // repeat must still be stored.
      plan[p->second] = {&op, at, same};
    } else {
      planned[op.k] = plan.size();
      plan.push_back({&op, at, same});
    }
  }
  if (current.values.size() + newNames > config_.maxValues)
    return Answer{507, "this room holds as many values as it may (" + std::to_string(config_.maxValues) + ")"};
  // Compared as signed numbers, since delta is negative when values shrink.
  if (static_cast<int64_t>(current.bytes) + delta > static_cast<int64_t>(config_.maxRoomBytes))
    return Answer{507, "this room holds as much as it may (" + std::to_string(config_.maxRoomBytes >> 20) + " MB)"};
  // Only growth is refused, so a full store still takes changes that make it smaller.
  if (delta > 0 && bytes_ + static_cast<size_t>(delta) > config_.maxStoreBytes)
    return Answer{507, "the relay's store is full"};

  std::vector<Write> out;
  if (creating) {
    it = rooms_.emplace(req.room, Room{}).first;
    it->second.epoch = newEpoch();
    it->second.used = it->second.usedSaved = nowMs;
    // Goes into the queue ahead of the room's first values.
    out.push_back({Write::Room, req.room, {}, {}, it->second.epoch, 0, 0, nowMs});
  }
  auto &room = it->second;
  room.used = nowMs;
  // Saved at most about once an hour per room, not on every request. Such a request waits for the
  // store even without changes of its own.
  if (nowMs - room.usedSaved > kUsedSaveMs) {
    room.usedSaved = nowMs;
    out.push_back({Write::Used, req.room, {}, {}, {}, 0, 0, nowMs});
  }
  for (const auto &pl : plan) {
    const auto &op = *pl.op;
    auto [vit, fresh] = room.values.try_emplace(op.k);
    auto &val = vit->second;
    if (!pl.same || fresh) {
      if (!fresh) {
        // A value stands under its latest revision only, so a board far behind gets it once. The
        // old size has to come off before the text is replaced.
        room.byRev.erase(val.rev);
        room.bytes -= entryBytes(op.k, val.v), bytes_ -= entryBytes(op.k, val.v);
      }
      val.v = op.v;
      val.rev = ++room.rev;
      room.byRev[val.rev] = &vit->first;
      room.bytes += entryBytes(op.k, val.v), bytes_ += entryBytes(op.k, val.v);
    }
    // A repeated value keeps its revision, so boards that have it are not sent it again, but its
    // newer moment is saved.
    val.at = pl.at;
    out.push_back({Write::Value, req.room, op.k, val.v, room.epoch, val.at, val.rev, 0});
  }

  std::erase_if(room.peers, [&](const auto &p) { return nowMs - p.second.last > kPeerMs; });
  if (req.bye) {
    room.peers.erase(req.client);
  } else if (auto peer = room.peers.find(req.client); peer != room.peers.end()) {
    peer->second.who = req.who, peer->second.last = nowMs;
  } else if (room.peers.size() < config_.maxPeers) {
    // A full list keeps the boards it has; a newcomer is served but not listed.
    room.peers.emplace(req.client, Peer{req.who, nowMs, nowMs});
  }

  if (out.empty()) return Answer{200, reply(room, req, nowMs)};
  // Queued under the mutex, so a room's writes go in by rising revision; a single durable number
  // relies on that order.
  store_.enqueue(std::move(out), std::move(saved));
  return std::nullopt;
}

Answer Relay::answerSaved(const SyncRequest &req, int64_t nowMs, bool ok) {
  if (!ok) return {503, "the relay could not save the changes"};
  std::lock_guard lock(mutex_);
  // The mutex was free while the store saved, so the room is looked up again.
  auto it = rooms_.find(req.room);
  if (it == rooms_.end()) return {503, "the room was just pruned; try again"};
  return {200, reply(it->second, req, nowMs)};
}

std::string Relay::reply(Room &room, const SyncRequest &req, int64_t nowMs) {
  // A board of another epoch has nothing the room can build on: it gets everything.
  int64_t since = req.epoch == room.epoch ? req.since : 0;
  std::string changes;
  // Stays at durable if everything fits, else becomes the last revision sent. With since 5 and
  // revisions 6, 8 and 9, a cut after 8 returns 8, and the next request goes on from there.
  int64_t rev = room.durable;
  bool more = false;
  for (auto it = room.byRev.upper_bound(since); it != room.byRev.end() && it->first <= room.durable; ++it) {
    const auto &k = *it->second;
    const auto &v = room.values.at(k).v;
    // The first change goes out whatever its size, or one above the limit would hold up the board
    // for good. The 16 covers the 14 characters of JSON around each change.
    if (!changes.empty() && changes.size() + k.size() + v.size() + 16 > config_.maxReply) {
      more = true;
      break;
    }
    if (!changes.empty()) changes += ',';
    // Names and envelopes hold no character that JSON escapes.
    changes += "{\"k\":\"" + k + "\",\"v\":" + v + "}";
    rev = it->first;
  }
  std::vector<const Peer *> peers;
  for (const auto &[_, p] : room.peers)
    if (nowMs - p.last <= kPeerMs) peers.push_back(&p);
  // The map has no useful order; sorting by first sight keeps the list steady between replies.
  std::sort(peers.begin(), peers.end(), [](auto a, auto b) { return a->first < b->first; });
  auto names = nlohmann::json::array();
  for (auto p : peers) names.push_back(p->who);
  // Peer names go through the JSON library for escaping, while the epoch is plain hex and needs
  // none.
  std::string out = "{\"epoch\":\"" + room.epoch + "\",\"rev\":" + std::to_string(rev) + ",\"changes\":[" + changes +
                    "],\"peers\":" + names.dump() + ",\"empty\":" + (room.values.empty() ? "true" : "false") +
                    ",\"wait\":" + std::to_string(more ? 500 : config_.waitMs) + "}";
  return out;
}

}  // namespace relay
