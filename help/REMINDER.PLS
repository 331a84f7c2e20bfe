Before you quit the radio exercise:

  - Have you saved your pulsar recordings and your period measurements?
  - Have you printed or copied your results for your report?
  - Write down the names of your data files and the folder they are in.

The observatory logs you out when you quit.
