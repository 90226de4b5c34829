"""A first look at ZentrixLib: the version and what it offers."""
import ZentrixLib

print("ZentrixLib", ZentrixLib.__version__)
print("Job states:", ", ".join(ZentrixLib.JobStatus.__members__))
