# The fuzz targets, one per reader: fuzz/fuzz_<name>.cpp holds the entry
# function. The `fuzz` preset builds each as the libFuzzer program
# orv_fuzz_<name>; the `asan` preset compiles every entry into the regression
# suite (tests/fuzz), which replays the seeds (fuzz/corpus/<name>/) and the
# inputs that once failed (tests/data/fuzz/<name>/).
set(ORV_FUZZ_TARGETS
  frames            # the server's frame stream
  template          # report templates
  catalogue         # XNAM32.BDV + XGRUP.BDV + LIMITS.INI, the catalogue load
  jparm             # JPARM32.BDV, the annual rows
  monthfile         # month files (day records)
  data_info         # the "DI" block
  leist             # LEIST_ monthly overview records
  intvar            # IntVarDat_ files
  annual_records    # JAHRDAT.ZZZ, _TEMP1.BDV records, the annual statistics record
  statdat           # STATDAT.ZZZ through the period statistics
  ini               # LIMITS.INI and ORVENTIX.INI (the INI reader)
  rights            # RECHTE.BDV
  servers           # SERVERS.BDV
  selections        # .CxP, .CxG and the selective display file
  help              # hilfe.ini and news-client.csv
  rtf               # remarks
  aqs               # AQS binary and text files
  quick_csv         # the quick-entry CSV
  server_csv        # the server's CSV import
  catalogue_import  # the server's catalogue import
  formula           # formulas of the catalogue
  proxy_header      # a balancer's PROXY header before a connection
  online_file       # a process-control system's export file with its tag mapping
  online_mapping    # the tag mapping of the online data
  history_file      # the change history beside a journal CSV (import)
  value_history     # the change history of a day ("VH" reply)
)
set(ORV_FUZZ_LIBS orv_server orv_reportdesigner orv_regulatory orv_annual orv_export orv_stats orv_monthly
                  orv_journal orv_model orv_net orv_core)
# Readers that live in a program rather than a library, compiled in beside the targets.
set(ORV_FUZZ_EXTRA_SOURCES ${PROJECT_SOURCE_DIR}/server/catalogue_admin.cpp)
