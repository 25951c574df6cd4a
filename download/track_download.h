#pragma once

// One track's download, its whole life from the row's request to the rename:
// the part file and its lock, the control file that vouches for the part
// file's bytes, the way it is fetched (one connection, or ranges on several),
// and the record of where the finished track came from. One connection is
// simply one range, from the first missing byte to the end.
//
// A reader follows it from top to bottom in run(): refuse what cannot begin;
// open the part file; keep what the control file can vouch for and drop the
// rest; fetch what is missing; check the whole; record, rename, and leave no
// hidden file behind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "download/control_file.h"
#include "download/fetch_exchange.h"
#include "download/fetch_result.h"
#include "download/hidden_folder.h"
#include "download/part_file.h"
#include "download/split_rule.h"

namespace vx {

class TrackDownload {
  public:
    TrackDownload(std::string_view url, std::filesystem::path target,
                  const FileFetchOptions& options);

    // Runs the download once; the result says whether the track is in place,
    // and if not, why.
    FileFetchResult run();

  private:
    std::optional<Failure> open_part_file();
    std::optional<FileFetchResult> finish_where_left(const std::optional<ControlRecord>& record);
    std::optional<ControlRecord> vouched_bytes(std::optional<ControlRecord> record);
    bool start_over();

    FileFetchResult fetch_on_one_connection(std::optional<HeldPrefix> held);
    FileFetchResult fetch_rest_in_ranges(HandedOver handed);
    FileFetchResult fetch_missing_ranges(const ControlRecord& record);
    FileFetchResult run_ranges(const std::string& address, const std::string& validator,
                               RangeMap map, std::optional<FirstResponse> first);

    FileFetchResult finish(const ExchangeResult& last, const std::optional<HeldPrefix>& held);
    std::optional<Failure> record_and_commit(std::string_view reached,
                                             const std::optional<TrackValidator>& origin,
                                             bool stepped = false);
    std::optional<Failure> run_finish_steps();
    void mark_finishing(bool stepped);
    RefusedBody refused_body() const;
    FileFetchResult failed(Failure why);

    std::string url_;      // the row's address, as recorded
    std::string address_;  // as curl takes it
    std::filesystem::path target_;
    const FileFetchOptions& options_;
    HiddenFolder hidden_;  // before the control store, which lives in it
    std::optional<PartFile> part_;
    HiddenControlStore control_store_;
    ControlFile control_;
    // Set when the server did not serve ranges as asked: the file is not
    // split again in this run.
    bool ranges_refused_ = false;
    std::string body_type_;  // the Content-Type of the response that started the body, if known
    FileFetchResult result_;
};

}  // namespace vx
