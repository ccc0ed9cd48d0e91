int dummy_tls;
