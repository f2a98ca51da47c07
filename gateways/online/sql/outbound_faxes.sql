-- The sent-jobs database of the online gateway (onxdata.sqlite in the
-- machine's data folder, "Datadir"): one row per fax job the online service
-- accepted. The gateway inserts fax_job_id, fax_status, last_modified,
-- fax_phone_number and fax_ccid; it never creates the file or the table.
CREATE TABLE IF NOT EXISTS outbound_faxes (
  id               INTEGER PRIMARY KEY,
  fax_job_id       TEXT    NOT NULL,
  fax_status       TEXT    NOT NULL,
  last_modified    INTEGER NOT NULL,
  fax_phone_number TEXT    NOT NULL,
  fax_ccid         TEXT    NOT NULL
);
CREATE INDEX IF NOT EXISTS outbound_faxes_job ON outbound_faxes(fax_job_id);
